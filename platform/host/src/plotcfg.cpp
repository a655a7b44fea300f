// The plotter-configuration library: exceptions, custom items, parts, the
// standard capabilities, configuration, definition and class factory, the
// shoebox with its job, the port object and the device bases.
#include "plotcfg.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "hcreg.h"
#include "htctl.h"
#include "htres.h"
#include "pm.h"
#include "zvwin/control.h"

namespace {

// Read by trace() without taking gMutex, so calls made while tracing is off cost no lock; when it
// is on, each part setter's name is kept in gPartTrace.
std::atomic<bool> gTraceParts{false};
// Guards every test control and record below except gTraceParts, which is atomic; it is a plain
// std::mutex, so no code may call back into a locked function while holding it.
std::mutex gMutex;
// Names of the part setters called while tracing was on, in call order, until TakePartTrace hands
// them over and empties the list.
std::vector<std::string> gPartTrace;
// The file HT_Plotter_IO::open writes to when the document info names no output; when both are
// empty, open leaves the port closed.
std::string gPlotterOutput;
// When set, open records its Open event and then leaves the port closed.
bool gRefuseOpen = false;
// A negative value puts no cap on writes; otherwise write hands fwrite at most this many bytes of
// each block.
long gWriteLimit = -1;
// Added to the count write reports when positive, so the reported count can be larger than what
// reached the file.
long gWriteExcess = 0;
// Open, Write and Close events in the order the port saw them, drained by TakePortEvents.
std::vector<htctl::PortEvent> gPortEvents;
// Each _DoHtmlHelp call, drained by TakeHelpCalls.
std::vector<htctl::HelpCall> gHelpCalls;
// Called with the creator's name by the factory creators that report themselves; empty means none.
std::function<void(const char*)> gCreatorHook;
// Run by close only while a file is open.
std::function<void()> gPortCloseHook;
// What a port-close hook threw and TakePortCloseFault has not yet handed on.
char gPortCloseFault[256] = {};
// True while gPortCloseFault holds a message not yet taken; while it is set, later faults are
// dropped so the first one survives.
bool gHasPortCloseFault = false;

// The hook is copied under the lock and run after it is released, so a hook that calls
// SetCreatorHook or any other locked function does not deadlock on the non-recursive mutex.
void creator_hook(const char* name) {
  std::function<void(const char*)> hook;
  {
    std::lock_guard lock(gMutex);
    hook = gCreatorHook;
  }
  if (hook) hook(name);
}

// Keeps what a port-close hook threw (null: no std::exception), the first
// one until it is taken. Allocates nothing: the hook may have thrown as
// memory ran out.
void notePortCloseFault(const char* what) noexcept {
  // Stands in for the message when the hook threw something that is not a std::exception.
  static constexpr char kOther[] = "an exception of no standard type";
  if (what == nullptr) what = kOther;
  std::size_t n = std::strlen(what);
  // The buffer keeps 255 bytes and its terminator: a 300-byte message gives n = 255, and if byte
  // 255 is a UTF-8 continuation byte (10xxxxxx) n steps back to the lead byte, so the whole
  // partial character is dropped.
  if (n >= sizeof gPortCloseFault) {
    n = sizeof gPortCloseFault - 1;
    // Cut before a character, not inside one.
    while (n > 0 && (static_cast<unsigned char>(what[n]) & 0xC0u) == 0x80u) --n;
  }
  // The length and the cut point are worked out from the caller's string alone, so the lock covers
  // only the shared buffer.
  std::lock_guard lock(gMutex);
  if (gHasPortCloseFault) return;
  std::memcpy(gPortCloseFault, what, n);
  gPortCloseFault[n] = '\0';
  gHasPortCloseFault = true;
}

// The flag is checked before the lock, so an untraced setter never waits on gMutex.
void trace(const char* what) {
  if (!gTraceParts.load()) return;
  std::lock_guard lock(gMutex);
  gPartTrace.emplace_back(what);
}

// A copy from the host object allocator (count 0), or null when memory runs
// out: the allocator answers null itself, a member that cannot be copied
// throws std::bad_alloc.
template <class T>
T* clone_of(const T& source) {
  // Only std::bad_alloc becomes null; any other exception from T's copy constructor passes to the
  // caller.
  try {
    return new T(source);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// Holds a copy of `from` in `to` (a null `from` empties it); false, with `to`
// as it was, when the copy cannot be made.
template <class T>
bool hold_copy(const T* from, HT_Smart_Pointer<T>& to) {
  // A null source counts as success and leaves `to` empty.
  if (!from) {
    to.reset();
    return true;
  }
  // The copy is made before `to` is touched, so a failed clone leaves the held value in place.
  T* copy = from->clone();
  if (!copy) return false;
  to.reset(copy);
  return true;
}

// A new standard object holding copies of the given parts of `from`; null
// when memory runs out.
template <class Std, class... Parts>
std::unique_ptr<Std> copy_parts(const Std& from, HT_Smart_Pointer<Parts> Std::*... parts) {
  // The fold over && stops at the first part whose copy fails, and the unique_ptr then frees the
  // partly filled object; members not named in `parts` keep their default values.
  std::unique_ptr<Std> copy(new Std);
  if (!copy || !(hold_copy((from.*parts).get(), (*copy).*parts) && ...)) return nullptr;
  return copy;
}

}  // namespace

namespace htctl {
// Switches gPartTrace recording on or off; names recorded so far stay until taken or reset.
void TraceParts(bool on) { gTraceParts = on; }
// Hands over the recorded names and leaves the list empty, so each name is returned once.
std::vector<std::string> TakePartTrace() {
  std::lock_guard lock(gMutex);
  return std::exchange(gPartTrace, {});
}
// A null hook stops the reports.
void SetCreatorHook(std::function<void(const char* creator)> hook) {
  std::lock_guard lock(gMutex);
  gCreatorHook = std::move(hook);
}
void SetPlotterOutput(std::string path) {
  std::lock_guard lock(gMutex);
  gPlotterOutput = std::move(path);
}
void SetPlotterRefuseOpen(bool refuse) {
  std::lock_guard lock(gMutex);
  gRefuseOpen = refuse;
}
void SetPlotterWriteLimit(long bytes) {
  std::lock_guard lock(gMutex);
  gWriteLimit = bytes;
}
void SetPlotterWriteExcess(long bytes) {
  std::lock_guard lock(gMutex);
  gWriteExcess = bytes;
}
void SetPortCloseHook(std::function<void()> hook) {
  std::lock_guard lock(gMutex);
  gPortCloseHook = std::move(hook);
}
// Returns the kept fault once and clears the flag, so the next fault that close catches can be
// kept; nullopt when none is waiting.
std::optional<std::string> TakePortCloseFault() {
  std::lock_guard lock(gMutex);
  if (!gHasPortCloseFault) return std::nullopt;
  gHasPortCloseFault = false;
  return std::string(gPortCloseFault);
}
// Drains the recorded port events, leaving the list empty for the next job.
std::vector<PortEvent> TakePortEvents() {
  std::lock_guard lock(gMutex);
  return std::exchange(gPortEvents, {});
}
// Drains the recorded help calls, leaving the list empty.
std::vector<HelpCall> TakeHelpCalls() {
  std::lock_guard lock(gMutex);
  return std::exchange(gHelpCalls, {});
}
// Puts every test control back to its starting value; the fault text stays in the buffer, but with
// the flag cleared it is never returned and is overwritten by the next fault.
void ResetForTests() {
  FailAllocation(0);
  FailAllAllocations(false);
  gTraceParts = false;
  std::lock_guard lock(gMutex);
  gPartTrace.clear();
  gPlotterOutput.clear();
  gRefuseOpen = false;
  gWriteLimit = -1;
  gWriteExcess = 0;
  gPortEvents.clear();
  gHelpCalls.clear();
  gCreatorHook = nullptr;
  gPortCloseHook = nullptr;
  gHasPortCloseFault = false;
}
}  // namespace htctl

// ---- exceptions ----------------------------------------------------------------------

HT_Exception::~HT_Exception() {
  // The narrow origin is released with std::free, so whatever sets it must take it from the C
  // allocator; it is set to null so what() falls back to the fixed name.
  std::free(m_narrow_origin);
  m_narrow_origin = nullptr;
}

// Returns the narrow origin when there is one, otherwise the class name.
const char* HT_Exception::what() const noexcept {
  return m_narrow_origin ? m_narrow_origin : "HT_Exception";
}

HT_Error::~HT_Error() = default;
HT_Severe_Error::~HT_Severe_Error() = default;

std::string HT_Describe_Exception(const HT_Exception& e) {
  // Builds one line such as error 201 "text" at origin, item "f.drc(3)": message, in A < B, where
  // the severe prefix applies from severity 4 up and each part is left out when its data is
  // missing.
  std::string line = e.severity() >= 4 ? "severe error " : "error ";
  line += std::to_string(e.code());
  HT_String message;
  // The code doubles as the resource string id in the exception's module; when no string is found
  // the quoted text is left out.
  if (HT_Load_Resource_String(e.module(), static_cast<unsigned>(e.code()), message)) {
    line += " \"" + zvwin::ToUtf8(message.str()) + "\"";
  }
  line += " at " + (e.origin() ? zvwin::ToUtf8(e.origin()) : std::string("(unknown)"));
  // An empty item is left out of the line.
  if (e.item()[0] != u'\0') line += ", item \"" + zvwin::ToUtf8(e.item()) + "\"";
  // Only a PM_Error adds its parser message after a colon.
  if (const auto* pm = dynamic_cast<const PM_Error*>(&e)) line += ": " + pm->message();
  for (int i = 0; i < e.context_count(); ++i) {
    // The first context is introduced by ", in " and each later one by " < ", so contexts A then B
    // read ", in A < B"; a null context prints as "?".
    line += i == 0 ? ", in " : " < ";
    line += e.context(i) ? zvwin::ToUtf8(e.context(i)) : std::string("?");
  }
  return line;
}

HT_Error_Handler::~HT_Error_Handler() = default;
// Counts reports only; the exception itself is neither stored nor shown.
void HT_Error_Handler::report(const HT_Exception&) { ++m_reported; }

// ---- resource strings -----------------------------------------------------------------

const HT_Resource_Strings* HT_Resource_Table(HMODULE module) {
  // A null module has no table.
  if (!module) return nullptr;
  // FARPROC is the loader's generic function type; the export's real type is
  // known by its name.
  auto proc = reinterpret_cast<HT_Resource_Strings_Proc>(
      reinterpret_cast<void (*)()>(GetProcAddress(module, HT_RESOURCE_STRINGS_EXPORT)));
  // The export is looked up and called again on every request; a module without it gives null.
  return proc ? proc() : nullptr;
}

bool HT_Load_Resource_String(HMODULE module, unsigned id, HT_String& text) {
  // The text is cleared first, so it is empty on every false return.
  text.copy(u"");
  const HT_Resource_Strings* table = HT_Resource_Table(module);
  // A linear scan in which the first entry with a matching id and non-null text wins; entries with
  // null text are skipped, so a later entry with the same id can still match.
  if (!table || !table->strings || table->count <= 0) return false;
  for (int i = 0; i < table->count; ++i) {
    if (table->strings[i].id == id && table->strings[i].text) {
      text.copy(table->strings[i].text);
      return true;
    }
  }
  return false;
}

// ---- custom data and items -----------------------------------------------------------

HT_Custom_Data* HT_Std_Long_Custom_Data::clone() const { return clone_of(*this); }
HT_Custom_Data* HT_Std_Boolean_Custom_Data::clone() const { return clone_of(*this); }
HT_Custom_Data* HT_Std_Double_Custom_Data::clone() const { return clone_of(*this); }

// Copies name, flags and access as they are, but takes its own copy of the data, so the two items
// never share it; a failed data copy throws std::bad_alloc, which clone turns into null.
HT_Std_Custom_Config_Item::HT_Std_Custom_Config_Item(const HT_Std_Custom_Config_Item& other)
    : HT_Custom_Config_Item(other),
      m_name(other.m_name),
      m_flags(other.m_flags),
      m_access(other.m_access) {
  if (!hold_copy(other.m_data.get(), m_data)) throw std::bad_alloc();
}

// Stores a copy and leaves `data` with the caller; on false the item keeps its old data, and a
// null `data` empties it.
bool HT_Std_Custom_Config_Item::set_data(const HT_Custom_Data* data) {
  return hold_copy(data, m_data);
}

HT_Custom_Config_Item* HT_Std_Custom_Config_Item::clone() const { return clone_of(*this); }

// Returns the first non-null item matching `name`; a null name matches nothing.
HT_Custom_Config_Item* HT_Custom_Config_Item_List::find(const char16_t* name) const noexcept {
  if (!name) return nullptr;
  for (const auto& item : *this)
    if (item && item->get_name().str() == name) return item.get();
  return nullptr;
}

// Each item is cloned, so the copy shares no items with the source; a null item in the source or a
// failed clone throws std::bad_alloc rather than leaving a gap in the list.
HT_Custom_Items_Part::HT_Custom_Items_Part(const HT_Custom_Items_Part& other)
    : HT_Plotter_Part(other) {
  for (const auto& item : other.m_items) {
    HT_Custom_Config_Item* copy = item ? item->clone() : nullptr;
    if (!copy) throw std::bad_alloc();
    m_items.append(copy);
  }
}

// ---- parts -------------------------------------------------------------------------------

#define HT_DEFINE_CLONE(Class) \
  Class* Class::clone() const { return clone_of(*this); }
// Each part's clone copies the whole part through its copy constructor and answers null when
// memory runs out.
HT_DEFINE_CLONE(HT_Media_Capabilities)
HT_DEFINE_CLONE(HT_Plotter_IO_Capabilities)
HT_DEFINE_CLONE(HT_Pen_Capabilities)
HT_DEFINE_CLONE(HT_Raster_Capabilities)
HT_DEFINE_CLONE(HT_Linetype_Capabilities)
HT_DEFINE_CLONE(HT_ResColorMem_Capabilities)
HT_DEFINE_CLONE(HT_InitTerm_Capabilities)
HT_DEFINE_CLONE(HT_Custom_Capabilities)
HT_DEFINE_CLONE(HT_Media_Configuration)
HT_DEFINE_CLONE(HT_Plotter_IO_Configuration)
HT_DEFINE_CLONE(HT_Pen_Configuration)
HT_DEFINE_CLONE(HT_ResColorMem_Configuration)
HT_DEFINE_CLONE(HT_InitTerm_Configuration)
HT_DEFINE_CLONE(HT_Custom_Configurations)
#undef HT_DEFINE_CLONE

namespace {
// The first element of `items` whose name is exactly `name`, or null.
template <class T>
const T* find_named(const std::vector<T>& items, const char16_t* name) noexcept {
  // A null name matches nothing; on equal names the earlier entry wins.
  if (!name) return nullptr;
  for (const T& item : items)
    if (item.name.str() == name) return &item;
  return nullptr;
}
}  // namespace

const HT_Media_Size* HT_Media_Capabilities::find_media(const char16_t* name) const noexcept {
  return find_named(m_media, name);
}
const HT_Media_Source* HT_Media_Capabilities::find_source(const char16_t* name) const noexcept {
  return find_named(m_sources, name);
}
const HT_ResColorMem* HT_ResColorMem_Capabilities::find(const char16_t* name) const noexcept {
  return find_named(m_entries, name);
}

// Kind 0 counts every entry, any other kind only its own: with kinds {1, 2, 1}, count(1) is 2 and
// count(0) is 3.
int HT_ResColorMem_Capabilities::count(int kind) const noexcept {
  int n = 0;
  for (const HT_ResColorMem& e : m_entries)
    if (kind == 0 || e.kind == kind) ++n;
  return n;
}

// ---- standard capabilities and configuration -----------------------------------------

HT_Std_Plotter_Capabilities::~HT_Std_Plotter_Capabilities() = default;

// Each setter hands `part` to its member's smart pointer, replacing the part held before, and
// records its own name when tracing is on; a null part empties the slot.
#define HT_SETTER(Class, name, member, Type) \
  void Class::name(Type* part) {             \
    trace(#name);                            \
    member.reset(part);                      \
  }
HT_SETTER(HT_Std_Plotter_Capabilities, set_media_capabilities, m_media, HT_Media_Capabilities)
HT_SETTER(HT_Std_Plotter_Capabilities, set_io_capabilities, m_io, HT_Plotter_IO_Capabilities)
HT_SETTER(HT_Std_Plotter_Capabilities, set_phys_pen_capabilities, m_pen, HT_Pen_Capabilities)
HT_SETTER(HT_Std_Plotter_Capabilities, set_raster_capabilities, m_raster, HT_Raster_Capabilities)
HT_SETTER(HT_Std_Plotter_Capabilities, set_linetype_capabilities, m_linetype,
          HT_Linetype_Capabilities)
HT_SETTER(HT_Std_Plotter_Capabilities, set_res_color_mem_capabilities, m_rcm,
          HT_ResColorMem_Capabilities)
HT_SETTER(HT_Std_Plotter_Capabilities, set_init_term_capabilities, m_initterm,
          HT_InitTerm_Capabilities)
HT_SETTER(HT_Std_Plotter_Capabilities, set_custom_capabilities, m_custom, HT_Custom_Capabilities)
HT_SETTER(HT_Std_Plotter_Configuration, set_media_configuration, m_media, HT_Media_Configuration)
HT_SETTER(HT_Std_Plotter_Configuration, set_io_configuration, m_io, HT_Plotter_IO_Configuration)
HT_SETTER(HT_Std_Plotter_Configuration, set_res_color_mem_configuration, m_rcm,
          HT_ResColorMem_Configuration)
HT_SETTER(HT_Std_Plotter_Configuration, set_init_term_configuration, m_initterm,
          HT_InitTerm_Configuration)
HT_SETTER(HT_Std_Plotter_Configuration, set_phys_pen_configuration, m_pen, HT_Pen_Configuration)
HT_SETTER(HT_Std_Plotter_Configuration, set_custom_configuration, m_custom,
          HT_Custom_Configurations)
#undef HT_SETTER

HT_Plotter_Capabilities* HT_Std_Plotter_Capabilities::clone() const {
  using C = HT_Std_Plotter_Capabilities;
  // All eight parts are copied; if any copy fails the whole result is null and nothing half-copied
  // escapes.
  return copy_parts(*this, &C::m_media, &C::m_io, &C::m_pen, &C::m_raster, &C::m_linetype,
                    &C::m_rcm, &C::m_initterm, &C::m_custom)
      .release();
}

HT_Std_Plotter_Configuration::~HT_Std_Plotter_Configuration() = default;

HT_Plotter_Configuration* HT_Std_Plotter_Configuration::clone() const {
  using C = HT_Std_Plotter_Configuration;
  // Six parts are copied; the validated and default flags are set afterwards because copy_parts
  // starts from a default-built configuration.
  std::unique_ptr<C> copy = copy_parts(*this, &C::m_media, &C::m_io, &C::m_rcm, &C::m_initterm,
                                       &C::m_pen, &C::m_custom);
  if (!copy) return nullptr;
  copy->m_validated = m_validated;
  copy->m_default = m_default;
  return copy.release();
}

// ---- meta capabilities, model, family -----------------------------------------------

void HT_Model::set_text(int index, const HT_String& text) {
  // An index outside 0 to kTexts - 1 is ignored.
  if (index >= 0 && index < kTexts) m_texts[index].copy(text);
}

const HT_String& HT_Model::text(int index) const noexcept {
  // A shared empty string lets an out-of-range index still return a valid reference.
  static const HT_String kEmpty;
  return index >= 0 && index < kTexts ? m_texts[index] : kEmpty;
}

HT_Meta_Capabilities* HT_Meta_Capabilities::clone() const { return clone_of(*this); }

// ---- shoebox and job --------------------------------------------------------------------

int HT_Job::status(int query) {
  // Query 0 asks whether the job is cancelled, 1 whether it was aborted, and 2 marks it aborted
  // and answers 0; any other query answers 0.
  switch (query) {
    case 0:
      // With m_cancel_at = 3, the first two 0-queries answer 0 and the third sets m_cancelled and
      // answers 1; later queries answer 1 without counting further, and m_cancel_at of 0 or less
      // never cancels.
      if (m_cancel_at > 0 && m_queries < m_cancel_at && ++m_queries == m_cancel_at)
        m_cancelled = true;
      return m_cancelled ? 1 : 0;
    case 1:
      return m_aborted ? 1 : 0;
    case 2:
      m_aborted = true;
      return 0;
    default:
      return 0;
  }
}

// The job is created on first request and the same one is returned afterwards.
HT_Job* HT_Job_Context::get_job() {
  if (!m_job) m_job.reset(new HT_Job);
  return m_job.get();
}

// The context is created on first request and reused afterwards, like its job.
HT_Job_Context* HT_Shoebox::get_job_context() {
  if (!m_context) m_context.reset(new HT_Job_Context);
  return m_context.get();
}

// ---- plotter port -----------------------------------------------------------------------

HT_Plotter_IO::~HT_Plotter_IO() { close_file(); }

// The port takes the definition over, replacing any it held.
void HT_Plotter_IO::set_definition(HT_Plotter_Definition* definition) {
  m_definition.reset(definition);
}

// Any file still open is closed first; the Open event is recorded even when opening is refused or
// no path is known, so tests see every attempt.
void HT_Plotter_IO::open(const HT_Document_Info& info) {
  close_file();
  std::string path;
  {
    std::lock_guard lock(gMutex);
    gPortEvents.push_back({htctl::PortEvent::Kind::Open, info.document_name.str(), 0});
    if (gRefuseOpen) return;
    path = gPlotterOutput;
  }
  // An output name in the document info takes precedence over the path set by SetPlotterOutput.
  if (!info.output_name.empty()) path = zvwin::ToUtf8(info.output_name.str());
  if (path.empty()) return;
  m_file = std::fopen(path.c_str(), "wb");
  // A port takes each block as it comes: one write a block, no copy into a
  // stream buffer first.
  if (m_file) (void)std::setvbuf(m_file, nullptr, _IONBF, 0);
}

// A refused open, an empty path or a failed fopen all leave this at 0.
int HT_Plotter_IO::is_open() const { return m_file ? 1 : 0; }

// The Write event records the requested size before any cap; with limit 10, excess 5 and a 25-byte
// block, 10 bytes go to the file and 15 is reported.
unsigned long HT_Plotter_IO::write(const void* data, unsigned long bytes) {
  long limit, excess;
  {
    std::lock_guard lock(gMutex);
    gPortEvents.push_back({htctl::PortEvent::Kind::Write, {}, bytes});
    limit = gWriteLimit;
    excess = gWriteExcess;
  }
  // Without an open file or data nothing is written and 0 is reported, though the event is already
  // recorded.
  if (!m_file || !data) return 0;
  if (limit >= 0 && bytes > static_cast<unsigned long>(limit)) bytes = static_cast<unsigned long>(limit);
  const auto written = static_cast<unsigned long>(std::fwrite(data, 1, bytes, m_file));
  return excess > 0 ? written + static_cast<unsigned long>(excess) : written;
}

void HT_Plotter_IO::close() {
  // The device closes its port on its way out of every job, before it
  // resets the job and lets the user's job lock go: nothing met here may
  // unwind through it. What the hook (or the recording) throws is kept for
  // the host, and the file is closed all the same.
  try {
    std::function<void()> hook;
    {
      std::lock_guard lock(gMutex);
      gPortEvents.push_back({htctl::PortEvent::Kind::Close, {}, 0});
      // The hook is picked up only while a file is open and is run outside the lock, so it may
      // call the locked functions itself.
      if (m_file) hook = gPortCloseHook;
    }
    if (hook) hook();
  } catch (const std::exception& e) {
    notePortCloseFault(e.what());
  } catch (...) {
    notePortCloseFault(nullptr);
  }
  // Outside the try, so the file is closed whatever the hook did.
  close_file();
}

// Safe to call repeatedly: the pointer is cleared once the file is closed.
void HT_Plotter_IO::close_file() noexcept {
  if (m_file) {
    std::fclose(m_file);
    m_file = nullptr;
  }
}

// ---- class factory ------------------------------------------------------------------------

HT_Std_Plotter_Class_Factory::~HT_Std_Plotter_Class_Factory() = default;

// These four creators do not call the creator hook; the caps loader and definition keep the error
// handler they are given.
HT_Caps_Loader* HT_Std_Plotter_Class_Factory::HD_Create_Caps_Loader(
    HT_Smart_Pointer<HT_Error_Handler> eh) const {
  return new PM_DRC_Caps_Loader(eh);
}
HT_Plotter_Capabilities* HT_Std_Plotter_Class_Factory::HD_Create_Plotter_Capabilities(
    const char16_t*, const char16_t*, const char16_t*) const {
  return new HT_Std_Plotter_Capabilities;
}
HT_Plotter_Configuration* HT_Std_Plotter_Class_Factory::HD_Create_Plotter_Configuration(
    const char16_t*, const char16_t*, const char16_t*) const {
  return new HT_Std_Plotter_Configuration;
}
HT_Plotter_Definition* HT_Std_Plotter_Class_Factory::HD_Create_Plotter_Definition(
    HT_Smart_Pointer<HT_Error_Handler> eh) const {
  return new HT_Std_Plotter_Definition(eh);
}

// Each creator reports its own name to the creator hook before allocating, so a hook that throws
// stops the object from being made.
#define HT_CREATOR(Type, name)                        \
  Type* HT_Std_Plotter_Class_Factory::name() const { \
    creator_hook(#name);                             \
    return new Type;                                 \
  }
HT_CREATOR(HT_Media_Capabilities, HD_Create_Media_Capabilities)
HT_CREATOR(HT_Plotter_IO_Capabilities, HD_Create_Plotter_IO_Capabilities)
HT_CREATOR(HT_Pen_Capabilities, HD_Create_Pen_Capabilities)
HT_CREATOR(HT_Raster_Capabilities, HD_Create_Raster_Capabilities)
HT_CREATOR(HT_Linetype_Capabilities, HD_Create_Linetype_Capabilities)
HT_CREATOR(HT_ResColorMem_Capabilities, HD_Create_ResColorMem_Capabilities)
HT_CREATOR(HT_InitTerm_Capabilities, HD_Create_InitTerm_Capabilities)
HT_CREATOR(HT_Custom_Capabilities, HD_Create_Custom_Capabilities)
HT_CREATOR(HT_Media_Configuration, HD_Create_Media_Configuration)
HT_CREATOR(HT_Plotter_IO_Configuration, HD_Create_Plotter_IO_Configuration)
HT_CREATOR(HT_Pen_Configuration, HD_Create_Pen_Configuration)
HT_CREATOR(HT_ResColorMem_Configuration, HD_Create_ResColorMem_Configuration)
HT_CREATOR(HT_InitTerm_Configuration, HD_Create_InitTerm_Configuration)
HT_CREATOR(HT_Custom_Configurations, HD_Create_Custom_Configurations)
HT_CREATOR(HT_Meta_Capabilities, HD_Create_Meta_Capabilities)
HT_CREATOR(HT_Model, HD_Create_Model)
HT_CREATOR(HT_Family, HD_Create_Family)
HT_CREATOR(HT_Dravik_Shoebox, HD_Create_Dravik_Shoebox)
HT_CREATOR(HT_Shoebox, HD_Create_Shoebox)
#undef HT_CREATOR

HT_Custom_Config_Item* HT_Std_Plotter_Class_Factory::HD_Create_Custom_Config_Item() const {
  // Reports its name like the macro-made creators but builds the standard item type.
  creator_hook("HD_Create_Custom_Config_Item");
  return new HT_Std_Custom_Config_Item;
}

HT_Plotter_IO* HT_Std_Plotter_Class_Factory::HD_Create_Plotter_IO(
    HT_Smart_Pointer<HT_Error_Handler>) const {
  // The error handler is not passed on; the port starts closed until open is called.
  creator_hook("HD_Create_Plotter_IO");
  return new HT_Plotter_IO;
}

// ---- standard definition ----------------------------------------------------------------

HT_Std_Plotter_Definition::HT_Std_Plotter_Definition(HT_Smart_Pointer<HT_Error_Handler> eh)
    : m_error_handler(std::move(eh)) {}
HT_Std_Plotter_Definition::~HT_Std_Plotter_Definition() = default;
// The standard definition offers no dialogs or device colours: each query and dialog call answers
// false without using its arguments.
bool HT_Std_Plotter_Definition::DevmodeConfigure(HWND) { return false; }
bool HT_Std_Plotter_Definition::Custom_Config_UI_Available() { return false; }
bool HT_Std_Plotter_Definition::CustomConfigure(HWND) { return false; }
bool HT_Std_Plotter_Definition::Longplot_UI_Available() { return false; }
bool HT_Std_Plotter_Definition::LongplotUI(HWND) { return false; }
bool HT_Std_Plotter_Definition::get_driver_hints_helpfile(HT_String&, HT_String&) { return false; }
bool HT_Std_Plotter_Definition::get_true_device_colors(HT_Smart_Pointer<HT_Palette>) const {
  return false;
}

// ---- device bases --------------------------------------------------------------------------

HT_Device_Data::~HT_Device_Data() = default;
// The base device reports no pen-index colours, no banding and no preplot pass, accepts any
// definition with 0, and creates none.
bool HT_Device_Data::uses_pen_index_colors() { return false; }
int HT_Device_Data::set_plotter_definition(HT_Plotter_Definition*) { return 0; }
void HT_Device_Data::set_error_handler(HT_Smart_Pointer<HT_Error_Handler>) {}
HT_Plotter_Definition* HT_Device_Data::create_plotter_definition() { return nullptr; }
int HT_Device_Data::start_banding(int, int, void*) { return 0; }
// With no bands, a caller's band loop ends at once.
bool HT_Device_Data::next_band(const HT_Band_Rect*, HT_Band_Rect*, void*) { return false; }
bool HT_Device_Data::is_preplot_pass() { return false; }
void* HT_Device_Data::truetype_text_info(void*) { return nullptr; }
void HT_Device_Data::set_true_bounds(const HT_Band_Rect*) {}
void HT_Device_Data::set_current_viewport_bounds(const HT_Band_Rect*) {}
bool HT_Device_Data::uses_banding() { return false; }

HT_Plotter_Device_Data::~HT_Plotter_Device_Data() = default;

int HT_Plotter_Device_Data::set_plotter_definition(HT_Plotter_Definition* definition) {
  // The base keeps the pointer only; a device that builds its own copy owns
  // and deletes that copy itself.
  m_plotter_def = definition;
  return 0;
}

// The device keeps its own reference to the handler, replacing any earlier one.
void HT_Plotter_Device_Data::set_error_handler(HT_Smart_Pointer<HT_Error_Handler> eh) {
  m_error_handler = std::move(eh);
}

// ---- help ------------------------------------------------------------------------------------

int _DoHtmlHelp(const char16_t* help_file, const char16_t* topic_path, int command, HWND) {
  // Shows no help: the call is recorded, with null texts stored as empty, and 1 is returned.
  std::lock_guard lock(gMutex);
  gHelpCalls.push_back({help_file ? help_file : u"", topic_path ? topic_path : u"", command});
  return 1;
}
