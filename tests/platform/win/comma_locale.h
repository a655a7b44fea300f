#pragma once
// A process locale whose decimal point is ",", for tests that show that our
// formatting never follows the locale: an installed German locale, or one
// compiled beside the tests when the machine has the locale sources but no
// compiled German locale. The locale and LOCPATH are put back by restore()
// or at the end of the scope.
#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>

namespace zvtest {

class CommaLocale {
 public:
  CommaLocale() {
    const char* locale = std::setlocale(LC_ALL, nullptr);
    m_previous = locale ? locale : "C";
    if (const char* path = std::getenv("LOCPATH")) m_previousPath = path;
    m_active = std::setlocale(LC_ALL, kName) != nullptr || compileBesideTheTests();
  }
  ~CommaLocale() { restore(); }
  CommaLocale(const CommaLocale&) = delete;
  CommaLocale& operator=(const CommaLocale&) = delete;

  // True while the comma locale is in force.
  [[nodiscard]] bool active() const noexcept { return m_active; }

  void restore() {
    std::setlocale(LC_ALL, m_previous.c_str());
    if (m_previousPath)
      setenv("LOCPATH", m_previousPath->c_str(), 1);
    else
      unsetenv("LOCPATH");
    m_active = false;
  }

 private:
  static constexpr const char* kName = "de_DE.UTF-8";

  bool compileBesideTheTests() {
    const std::string folder = ::testing::TempDir() + "zv_locales_" + std::to_string(::getpid());
    const std::string command = "mkdir -p '" + folder + "' && localedef -i de_DE -f UTF-8 '" +
                                folder + "/" + kName + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return false;
    setenv("LOCPATH", folder.c_str(), 1);
    return std::setlocale(LC_ALL, kName) != nullptr;
  }

  std::string m_previous;
  std::optional<std::string> m_previousPath;
  bool m_active = false;
};

}  // namespace zvtest
