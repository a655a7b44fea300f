// The host's plot set-up: a definition's configuration filled from its own
// capabilities.
#include "htplot.h"

#include <type_traits>

#include "zvwin/control.h"

namespace htplot {

namespace {

bool Fail(std::string* error, const std::string& text) {
  // Stores the message only when the caller asked for one and always returns false, so failures
  // read as return Fail(...).
  if (error) *error = text;
  return false;
}

// The first element whose name is `name`, or the first element for an
// empty name; null when there is none.
template <class T>
const T* Pick(const std::vector<T>& items, const std::u16string& name) {
  for (const T& item : items)
    if (name.empty() || item.name.str() == name) return &item;
  return nullptr;
}

// The configuration's part, made when it has none (null when no memory).
template <class Part, class Get, class Set>
Part* PartOf(HT_Plotter_Configuration& config, Get get, Set set) {
  // An existing part is reused. A missing one is made and handed to the configuration, and the
  // result is read back through get, so it is null if set did not install it.
  if (Part* part = (config.*get)()) return part;
  HT_Smart_Pointer<Part> made(new Part);
  if (made) (config.*set)(made.get());
  return (config.*get)();
}

HT_Custom_Data* NewData(const CustomValue& value) {
  // The custom-data type follows the variant's held alternative: long and bool map to their own
  // kinds, and any other alternative becomes double data.
  return std::visit(
      [](auto v) -> HT_Custom_Data* {
        if constexpr (std::is_same_v<decltype(v), long>) return new HT_Std_Long_Custom_Data(v);
        else if constexpr (std::is_same_v<decltype(v), bool>)
          return new HT_Std_Boolean_Custom_Data(v);
        else return new HT_Std_Double_Custom_Data(v);
      },
      value);
}

// Sets the item of that name to a copy of `data`, adding the item when the
// list has none. False when memory runs out.
bool SetItem(HT_Custom_Config_Item_List& items, const HT_String& name,
             const HT_Custom_Data* data) {
  // An existing item is updated in place and keeps its position in the list. A new item is named,
  // given the data when there is any, and then appended.
  if (HT_Custom_Config_Item* item = items.find(name.text())) return item->set_data(data);
  HT_Smart_Pointer<HT_Custom_Config_Item> item(new HT_Std_Custom_Config_Item);
  if (!item) return false;
  item->set_name(name);
  if (data && !item->set_data(data)) return false;
  items.append(item.get());
  return true;
}

}  // namespace

// Each section runs only when the definition offers that capability or the setup asks for it. It
// picks a choice by name, taking the first choice for an empty name, and writes it into the
// configuration part, creating the part if needed. A failure returns at once, so parts written by
// earlier sections stay written.
bool SetUpPlot(HT_Plotter_Definition& definition, const PlotSetup& setup, std::string* error) {
  HT_Plotter_Capabilities* caps = definition.get_plotter_capabilities();
  HT_Plotter_Configuration* config = definition.get_plotter_configuration();
  if (!caps || !config) return Fail(error, "the definition has no capabilities or configuration");
  using C = HT_Plotter_Configuration;
  const std::string noMemory = "no memory for the configuration";

  if (const HT_Media_Capabilities* media = caps->get_media_capabilities();
      media && media->media_count() > 0) {
    const HT_Media_Size* chosen = nullptr;
    // The loop stops at the first match; an empty setup.media takes the first media size.
    for (int i = 0; i < media->media_count() && !chosen; ++i)
      if (setup.media.empty() || media->media(i)->name.str() == setup.media) chosen = media->media(i);
    if (!chosen) return Fail(error, "no media \"" + zvwin::ToUtf8(setup.media) + "\"");
    auto* part = PartOf<HT_Media_Configuration>(*config, &C::get_media_configuration,
                                                &C::set_media_configuration);
    if (!part) return Fail(error, noMemory);
    part->set_size_name(chosen->name);
    const float* a = chosen->printable;
    // The four printable-area values are passed on in their stored order.
    part->set_printable_area(a[0], a[1], a[2], a[3]);
    if (!media->sources().empty()) {
      const HT_Media_Source* source = Pick(media->sources(), setup.source);
      if (!source) return Fail(error, "no media source \"" + zvwin::ToUtf8(setup.source) + "\"");
      part->set_source_name(source->name);
      part->set_second_name(source->second_name);
      // The setup's own source settings, when given, replace the settings the source declares.
      part->set_source_settings(setup.source_settings ? *setup.source_settings
                                                           : source->settings);
    }
  }

  if (const HT_ResColorMem_Capabilities* rcm = caps->get_res_color_mem_capabilities();
      rcm && !rcm->entries().empty()) {
    const HT_ResColorMem* chosen = Pick(rcm->entries(), setup.resolution);
    if (!chosen)
      return Fail(error, "no resolution entry \"" + zvwin::ToUtf8(setup.resolution) + "\"");
    auto* part = PartOf<HT_ResColorMem_Configuration>(*config, &C::get_res_color_mem_configuration,
                                                      &C::set_res_color_mem_configuration);
    if (!part) return Fail(error, noMemory);
    part->set_name(chosen->name);
    HT_ResColorMem_Entry entry;
    entry.color_mode = chosen->kind;
    // For example, kind 1 with 256 colors gives output_kind 4, while kind 3, or any kind with no
    // colors, gives 0.
    entry.output_kind = chosen->kind != 3 && chosen->color_count > 0 ? 4 : 0;
    entry.x_res = chosen->x_res;
    entry.y_res = chosen->y_res;
    part->set_entry(entry);
    part->set_values(setup.values[0], setup.values[1], setup.values[2]);
    part->set_merge_control(setup.merge);
  }

  // Pens come only from the setup; no capability is consulted.
  if (!setup.pens.empty()) {
    auto* part = PartOf<HT_Pen_Configuration>(*config, &C::get_phys_pen_configuration,
                                              &C::set_phys_pen_configuration);
    if (!part) return Fail(error, noMemory);
    part->set_pens(setup.pens);
    part->set_current_pen(setup.current_pen);
  }

  if (const HT_Plotter_IO_Capabilities* io = caps->get_io_capabilities();
      io && !io->ports().empty()) {
    const HT_String* chosen = nullptr;
    for (const HT_String& p : io->ports())
      if (!chosen && (setup.port.empty() || p.str() == setup.port)) chosen = &p;
    if (!chosen) return Fail(error, "no port \"" + zvwin::ToUtf8(setup.port) + "\"");
    auto* part = PartOf<HT_Plotter_IO_Configuration>(*config, &C::get_io_configuration,
                                                     &C::set_io_configuration);
    if (!part) return Fail(error, noMemory);
    part->set_port_name(*chosen);
    part->set_kind(setup.port_kind);
  }

  const HT_Custom_Capabilities* declared = caps->get_custom_capabilities();
  // A custom part is needed when declared items are to be copied and some exist, or when the setup
  // has any overrides.
  if ((setup.declared_custom && declared && declared->get_item_list().count() > 0) ||
      !setup.overrides.empty()) {
    auto* part = PartOf<HT_Custom_Configurations>(*config, &C::get_custom_configuration,
                                                  &C::set_custom_configuration);
    if (!part) return Fail(error, noMemory);
    HT_Custom_Config_Item_List& items = part->get_item_list();
    // Declared items go in first, so an override with the same name replaces the declared value
    // instead of adding a second item.
    if (setup.declared_custom && declared)
      for (const auto& item : declared->get_item_list())
        if (item && !SetItem(items, item->get_name(), item->get_data()))
          return Fail(error, noMemory);
    for (const CustomOverride& o : setup.overrides) {
      HT_Smart_Pointer<HT_Custom_Data> data(NewData(o.value));
      // A null from NewData counts as running out of memory, the same as a failed SetItem.
      if (!data || !SetItem(items, HT_String(o.name), data.get())) return Fail(error, noMemory);
    }
  }
  return true;
}

}  // namespace htplot
