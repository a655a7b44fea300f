#pragma once
// The basic settings page, first page of the custom-properties sheet: paper,
// quality priority, quality, colour mode, colour matching, brightness,
// light-colour emphasis and economy printing. Every change goes straight
// into the settings block; the lists come from the media database (see
// media_lists.h).

#include <afxcmn.h>
#include <afxdlgs.h>

#include <cstdint>
#include <string>

// 1 from the page's initialisation until its first-show timer has fired.
extern int g_first_show;

class CPropSetting : public CPropertyPage {
  DECLARE_DYNCREATE(CPropSetting)

 public:
  CPropSetting();
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;

  CSliderCtrl m_slider;  // basic::kBrightnessSlider

  // The timer that gives the paper combo the focus once after the first show.
  static constexpr UINT_PTR kFirstShowTimer = 2000;
  static constexpr UINT kFirstShowDelay = 100;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;

  afx_msg void OnCbnSelchangePaperType();
  afx_msg void OnCbnSelchangePriority();
  afx_msg void OnCbnSelchangeQuality();
  afx_msg void OnCbnSelchangeColorMode();
  afx_msg void OnCbnSelchangeColorMatch();
  afx_msg void OnBnClickedRestoreDefaults();
  afx_msg void OnCbnEditchangePaperType();
  afx_msg void OnCbnEditupdatePaperType();
  afx_msg void OnCbnEditchangePriority();
  afx_msg void OnCbnEditupdatePriority();
  afx_msg void OnCbnEditchangeQuality();
  afx_msg void OnCbnEditupdateQuality();
  afx_msg void OnCbnEditchangeColorMode();
  afx_msg void OnCbnEditupdateColorMode();
  afx_msg void OnCbnEditchangeColorMatch();
  afx_msg void OnCbnEditupdateColorMatch();
  afx_msg void OnBnClickedStrongColor();
  afx_msg void OnBnClickedPaperDetail();
  afx_msg void OnBnClickedPrintEco();
  afx_msg void OnHScroll(UINT code, UINT position, CScrollBar* scrollBar);
  afx_msg void OnBnClickedOutputMethod();
  afx_msg void OnBnClickedColorCompat();
  afx_msg void OnTimer(UINT_PTR id);
  DECLARE_MESSAGE_MAP()

 private:
  // The steps the handlers share: rebuild the quality list and pick a
  // quality, rebuild the colour-mode list and pick a mode, refresh the
  // colour-dependent controls. False when a list builder failed and the
  // handler must stop.
  // Quality: the paper's default, or the stored one when the list met it again.
  enum class QualityRule { Default, KeepFound };
  [[nodiscard]] bool qualityStep(QualityRule rule);
  // Colour mode: entry `wanted`, or with kFoundOrFirst the stored mode when
  // the list met it again, else entry 0.
  static constexpr std::int32_t kFoundOrFirst = -1;
  [[nodiscard]] bool colourModeStep(std::int32_t wanted);
  // The first refresh also sets a locked slider to the middle.
  void refresh(bool initial = false);
  void colourMatchControls();
  void brightnessControls(bool enable, int position);
  // The paper list is empty: its dependants are emptied and disabled, and
  // the values stay as they were.
  void noPaper();

  std::u16string m_errorText;
  bool m_noPaper = false;
};
