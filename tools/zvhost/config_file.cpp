// Stored configurations: read through the host's property-file reader,
// checked against the capabilities, written through its writer.
#include "config_file.h"

#include <pm.h>

#include <climits>
#include <memory>

#include "zvwin/control.h"

namespace zvhost {

namespace {

// Backslash-separated paths into the loaded property tree, whose root is "\\" alone.
constexpr char16_t kRoot[] = u"\\StoredConfiguration";
constexpr char16_t kCustom[] = u"\\StoredConfiguration\\Custom";

std::string quote(const std::u16string& text) { return "\"" + zvwin::ToUtf8(text) + "\""; }

// "FILE:LINE: what", or "FILE: what" for the file as a whole.
std::string at(const std::string& file, int line, const std::string& what) {
  // A line of 0 or below leaves out the number, giving "FILE: what".
  return file + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " + what;
}

const char* kindWord(HT_Custom_Kind kind) {
  switch (kind) {
    case HT_Custom_Kind::Long:
      return "an int";
    case HT_Custom_Kind::Boolean:
      return "a bool";
    case HT_Custom_Kind::Double:
      return "a real";
  }
  // Reached only for a kind value outside the three handled above.
  return "?";
}

// 'M' looks in the media sizes, 'S' in the media sources, and any other letter in the
// resolution/colour/memory entries. The answer is false when the capabilities lack that group.
bool isListed(const HT_Plotter_Capabilities& caps, char16_t which, const std::u16string& name) {
  if (which == u'M') {
    const HT_Media_Capabilities* m = caps.get_media_capabilities();
    return m && m->find_media(name.c_str());
  }
  if (which == u'S') {
    const HT_Media_Capabilities* m = caps.get_media_capabilities();
    return m && m->find_source(name.c_str());
  }
  const HT_ResColorMem_Capabilities* r = caps.get_res_color_mem_capabilities();
  return r && r->find(name.c_str());
}

// One custom property of the file as the capability declares it; empty, or
// what is wrong.
std::string readCustom(const PM_Object& pm, const HT_Plotter_Capabilities& caps,
                       const std::u16string& name, CheckedSetting& out) {
  const std::u16string path = std::u16string(kCustom) + u"\\" + name;
  const HT_Custom_Capabilities* custom = caps.get_custom_capabilities();
  const HT_Custom_Config_Item* item = custom ? custom->get_item_list().find(name.c_str()) : nullptr;
  if (!item || !item->get_data())
    return "no custom capability declares the key " + quote(name);
  // If get_type fails, the type stays Text, which no kind accepts, so the key is reported with the
  // kind it must have.
  PM_Value_Type type = PM_Value_Type::Text;
  (void)pm.get_type(path.c_str(), type);
  // Resetting keeps values from earlier use of `out` out of the result.
  out = CheckedSetting{};
  out.key = name;
  out.kind = item->get_data()->kind();
  const std::string wrong = zvwin::ToUtf8(name) + " must be " + kindWord(out.kind);
  long whole = 0;
  switch (out.kind) {
    case HT_Custom_Kind::Long:
      // Custom long items hold 32 bits on every platform the host runs on.
      if (type != PM_Value_Type::Int || !pm.get_int(path.c_str(), whole) || whole < INT32_MIN ||
          whole > INT32_MAX)
        return wrong;
      out.long_value = whole;
      break;
    case HT_Custom_Kind::Boolean:
      // Booleans are read as integers, and any nonzero value is true.
      if (type != PM_Value_Type::Bool || !pm.get_int(path.c_str(), whole)) return wrong;
      out.bool_value = whole != 0;
      break;
    case HT_Custom_Kind::Double:
      if (type != PM_Value_Type::Real || !pm.get_real(path.c_str(), out.double_value)) return wrong;
      break;
  }
  // For a kind outside the three, success comes back with only the key and kind set.
  return {};
}

}  // namespace

// On failure, `error` reads "FILE:LINE: what", and `out`, reset at entry, may hold the parts read
// before the failing one.
bool readStoredConfiguration(const std::string& path, const HT_Plotter_Capabilities& caps,
                             StoredConfiguration& out, std::string& error) {
  out = StoredConfiguration{};
  PM_Object pm{HT_Smart_Pointer<HT_Error_Handler>()};
  try {
    pm.load(zvwin::FromUtf8(path).c_str(), PM_Object::kDrcType, u"\\");
  } catch (PM_Error* e) {
    // The loader throws an owned pointer, which unique_ptr deletes on every path out of the
    // handler.
    const std::unique_ptr<PM_Error> owned(e);
    error = at(path, e->line(), e->message());
    return false;
  }
  // Anything beside the one node is another kind of property file.
  const std::vector<std::u16string> top = pm.child_nodes(u"\\");
  // The reported line is the first stray node's line, else the first root property's line, else 1.
  if (!pm.property_names(u"\\").empty() || top.size() != 1 || top[0] != u"StoredConfiguration") {
    int line = 0;
    for (const std::u16string& n : top)
      if (n != u"StoredConfiguration") line = line ? line : pm.node_line((u"\\" + n).c_str());
    for (const std::u16string& p : pm.property_names(u"\\"))
      line = line ? line : pm.property_line((u"\\" + p).c_str());
    error = at(path, line ? line : 1,
               "not a stored configuration (one node StoredConfiguration and nothing beside it)");
    return false;
  }
  const std::u16string root(kRoot);
  for (const std::u16string& n : pm.child_nodes(kRoot)) {
    if (n != u"Custom") {
      error = at(path, pm.node_line((root + u"\\" + n).c_str()),
                 "a stored configuration has no part " + quote(n));
      return false;
    }
  }
  // Only the first nested node is reported.
  if (!pm.child_nodes(kCustom).empty()) {
    const std::u16string n = pm.child_nodes(kCustom).front();
    error = at(path, pm.node_line((std::u16string(kCustom) + u"\\" + n).c_str()),
               "custom items are properties, not nodes");
    return false;
  }
  struct Named {
    const char16_t* key;
    char16_t which;
    std::u16string* to;
    const char* what;
  };
  // Maps each allowed property of the root node to its output field, its capability list letter
  // and the words used in errors. Any other root property is rejected.
  const Named names[] = {{u"Media", u'M', &out.media, "media size"},
                         {u"Source", u'S', &out.source, "media source"},
                         {u"Resolution", u'R', &out.resolution, "resolution/colour/memory entry"}};
  for (const std::u16string& p : pm.property_names(kRoot)) {
    const std::u16string full = root + u"\\" + p;
    const int line = pm.property_line(full.c_str());
    const Named* named = nullptr;
    for (const Named& n : names)
      if (p == n.key) named = &n;
    if (!named) {
      error = at(path, line, "a stored configuration has no part " + quote(p));
      return false;
    }
    PM_Value_Type type = PM_Value_Type::Int;
    if (!pm.get_type(full.c_str(), type) || type != PM_Value_Type::Text ||
        !pm.get_text(full.c_str(), *named->to)) {
      error = at(path, line, zvwin::ToUtf8(p) + " must be a text");
      return false;
    }
    // The text must name an entry that the loaded capabilities list.
    if (!isListed(caps, named->which, *named->to)) {
      error = at(path, line, std::string("the capabilities have no ") + named->what + " " +
                                 quote(*named->to));
      return false;
    }
  }
  // Each custom property goes through readCustom in the order given. The first failure stops
  // reading and reports that property's line.
  for (const std::u16string& p : pm.property_names(kCustom)) {
    CheckedSetting setting;
    const std::string why = readCustom(pm, caps, p, setting);
    if (!why.empty()) {
      error = at(path, pm.property_line((std::u16string(kCustom) + u"\\" + p).c_str()), why);
      return false;
    }
    out.settings.push_back(std::move(setting));
  }
  return true;
}

// Reads the current configuration. Keys without an item that has data, or whose data is none of
// the three standard types, are skipped; without a configuration the result is empty.
StoredConfiguration storedOf(const HT_Plotter_Definition& definition,
                             const std::vector<std::u16string>& keys) {
  StoredConfiguration stored;
  const HT_Plotter_Configuration* config = definition.get_plotter_configuration();
  if (!config) return stored;
  if (const HT_Media_Configuration* m = config->get_media_configuration()) {
    stored.media = m->size_name().str();
    stored.source = m->source_name().str();
  }
  if (const HT_ResColorMem_Configuration* r = config->get_res_color_mem_configuration())
    stored.resolution = r->get_name().str();
  const HT_Custom_Configurations* custom = config->get_custom_configuration();
  for (const std::u16string& key : keys) {
    const HT_Custom_Config_Item* item = custom ? custom->get_item_list().find(key.c_str()) : nullptr;
    const HT_Custom_Data* data = item ? item->get_data() : nullptr;
    if (!data) continue;
    CheckedSetting s;
    s.key = key;
    s.kind = data->kind();
    // The kind comes from data->kind(), while the value comes from whichever concrete type the
    // cast finds.
    if (const auto* l = dynamic_cast<const HT_Std_Long_Custom_Data*>(data)) s.long_value = l->get_value();
    else if (const auto* b = dynamic_cast<const HT_Std_Boolean_Custom_Data*>(data))
      s.bool_value = b->get_value();
    else if (const auto* d = dynamic_cast<const HT_Std_Double_Custom_Data*>(data))
      s.double_value = d->get_value();
    else
      continue;
    stored.settings.push_back(std::move(s));
  }
  return stored;
}

// Writes the layout that readStoredConfiguration checks. Empty text fields are left out, while the
// Custom node is always written, even with no settings.
std::string storedConfigurationText(const StoredConfiguration& stored) {
  PM_Drc_Writer w;
  w.raw_line("# A stored plot configuration of zvhost (zvhost configure --config).");
  w.begin_node("StoredConfiguration");
  if (!stored.media.empty()) w.text_property("Media", stored.media);
  if (!stored.source.empty()) w.text_property("Source", stored.source);
  if (!stored.resolution.empty()) w.text_property("Resolution", stored.resolution);
  w.begin_node("Custom");
  for (const CheckedSetting& s : stored.settings) {
    const std::string key = zvwin::ToUtf8(s.key);
    switch (s.kind) {
      case HT_Custom_Kind::Long:
        w.int_property(key, s.long_value);
        break;
      case HT_Custom_Kind::Boolean:
        w.bool_property(key, s.bool_value);
        break;
      case HT_Custom_Kind::Double:
        w.real_property(key, s.double_value);
        break;
    }
  }
  // The first end_node closes Custom and the second closes StoredConfiguration.
  w.end_node();
  w.end_node();
  return w.text();
}

void applyStoredConfiguration(const StoredConfiguration& stored, htplot::PlotSetup& setup) {
  // Values already in the setup win; stored values only fill empty ones.
  if (setup.media.empty()) setup.media = stored.media;
  if (setup.source.empty()) setup.source = stored.source;
  if (setup.resolution.empty()) setup.resolution = stored.resolution;
  std::vector<htplot::CustomOverride> overrides;
  for (const CheckedSetting& s : stored.settings) overrides.push_back({s.key, customValueOf(s)});
  // Stored settings come first, and the setup's own overrides follow after them in their original
  // order.
  overrides.insert(overrides.end(), setup.overrides.begin(), setup.overrides.end());
  setup.overrides = std::move(overrides);
}

}  // namespace zvhost
