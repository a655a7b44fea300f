#pragma once
// What tests and the test host control in the host framework stand-in. Every
// value is process-wide (one copy in libzv_host.so shared by everything
// loaded into the process).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ht_api.h"

namespace htctl {

// ---- object allocator ---------------------------------------------------------
// Host objects and framework memory (HD_AllocateMemory) share one allocator;
// "allocation" below means either.
// Makes the n-th host object allocation from now answer null (1 = the next
// one); 0 turns the failure off. Only that one allocation fails.
HT_API void FailAllocation(long nth);
// Every host object allocation from now answers null until turned off.
HT_API void FailAllAllocations(bool on);
// Host object allocations made so far (successful or not).
[[nodiscard]] HT_API long AllocationCount();
// Blocks of the host object allocator not yet given back.
[[nodiscard]] HT_API long LiveBlocks();
// Host objects constructed and not yet destroyed.
[[nodiscard]] HT_API long LiveObjects();

// ---- standard capabilities and configuration ---------------------------------
// When on, every set_..._capabilities / set_..._configuration of the host's
// standard classes is recorded by name ("set_media_capabilities", ...).
HT_API void TraceParts(bool on);
[[nodiscard]] HT_API std::vector<std::string> TakePartTrace();

// Called with the creator's name ("HD_Create_Media_Capabilities", ...) at the
// start of every creator of the host's standard class factory; it may throw,
// as the host's own code may. Null removes it.
HT_API void SetCreatorHook(std::function<void(const char* creator)> hook);

// ---- plotter port ---------------------------------------------------------------
// The file that HT_Plotter_IO writes when the document names none (UTF-8
// path). Empty (the default): the port refuses to open.
HT_API void SetPlotterOutput(std::string path);
// The port refuses to open although it has a destination.
HT_API void SetPlotterRefuseOpen(bool refuse);
// A write answers at most this many bytes written (negative: no limit).
HT_API void SetPlotterWriteLimit(long bytes);
// A write answers this many bytes more than it was asked to write (what it
// writes stays what it was given); 0 turns it off.
HT_API void SetPlotterWriteExcess(long bytes);

// Every open (with its document name), write (with the length asked) and
// close of a port object, in order; the port's destructor records nothing.
struct PortEvent {
  enum class Kind { Open, Write, Close };
  Kind kind = Kind::Open;
  std::u16string document;  // Open only
  unsigned long bytes = 0;  // Write only
};
[[nodiscard]] HT_API std::vector<PortEvent> TakePortEvents();
// Called as a port object closes its open file, before it closes it. The
// device closes its port before it gives up its job's files, so this is the
// moment a host that shares the temporary folder with other plots can still
// read them as this job left them. Empty: none. The close is the device's
// way out of every job (then it resets the job and lets the user's job lock
// go), so whatever the hook throws stops there: the file is closed all the
// same, and the fault kept for TakePortCloseFault.
HT_API void SetPortCloseHook(std::function<void()> hook);
// What the hook threw since the last call, once (an exception's what(), cut
// to 255 bytes; a note for one of no standard type); nothing when it
// returned.
[[nodiscard]] HT_API std::optional<std::string> TakePortCloseFault();

// ---- help -------------------------------------------------------------------------
struct HelpCall {
  std::u16string file;
  std::u16string topic;
  int command = 0;
};
[[nodiscard]] HT_API std::vector<HelpCall> TakeHelpCalls();

// Back to the defaults (allocation failures off, trace off, port defaults).
HT_API void ResetForTests();

}  // namespace htctl
