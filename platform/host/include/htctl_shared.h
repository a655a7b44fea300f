#pragma once
// A shared image over pixels the test or the test host holds, with the row
// source this host gives every shared image (zenfa_image.h): it delivers the
// rows asked for in the layout the request declares and records every
// request. Process-wide state stays in htctl; each image keeps its own.

#include <cstdint>
#include <vector>

#include "ht_api.h"
#include "zenfa.h"

namespace htctl {

class HT_API PixelImage {
 public:
  // What the row source does at one band (counted from 0 over the image's
  // life); Normal everywhere else.
  enum class Answer { Normal, None, Marked, Short, NullRows };

  // width x height pixels, first row first. `colours` holds each pixel's
  // red, green, blue and alpha (0 = transparent); `indices`, when not
  // empty, each pixel's index into `palette` (two-colour and palette
  // sources: 0 paper, else ink).
  PixelImage(int width, int height, int format_code, std::vector<HT_RGB32> colours,
             std::vector<std::uint8_t> indices = {}, std::vector<HT_RGB32> palette = {});
  PixelImage(const PixelImage&) = delete;
  PixelImage& operator=(const PixelImage&) = delete;

  [[nodiscard]] HT_Shared_Image& image() noexcept { return m_image; }
  [[nodiscard]] HT_Image_Source& source() noexcept { return m_source; }

  // The device point of pixel (0, 0) for the clip test: pixel (c, r) lies at
  // (origin x + c, origin y - r).
  void set_clip_origin(int x, int y) noexcept { m_origin_x = x, m_origin_y = y; }
  void fail_at(int band, Answer answer) noexcept { m_fail_band = band, m_fail = answer; }

  // Every request so far, oldest first; true once a request reached outside
  // the source rectangle, or a band was taken while another was out.
  std::vector<ImageDescriptor> requests;
  bool outside = false;
  int released = 0;

 private:
  static HT_Image_Answer* rowSource(ImageDescriptor* request, void* user, void** extra);
  static void release(HT_Image_Answer* answer, void* user, void** extra);
  HT_Image_Answer* answer(ImageDescriptor& request);
  [[nodiscard]] bool insideClip(const ImageDescriptor& request, int c, int r) const;

  int m_width, m_height;
  std::vector<HT_RGB32> m_colours;  // b, g, r, a as the framework stores them
  std::vector<std::uint8_t> m_indices;
  std::vector<HT_RGB32> m_palette;
  HT_Shared_Image m_image;
  HT_Image_Source m_source;
  int m_origin_x = 0, m_origin_y = 0;
  int m_band = 0;
  int m_fail_band = -1;
  Answer m_fail = Answer::Normal;
  bool m_out = false;
  std::vector<std::uint8_t> m_rows;
  HT_Image_Answer m_answer;
};

}  // namespace htctl
