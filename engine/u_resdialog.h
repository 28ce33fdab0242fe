// The start-up resolution dialog (adapter, device and mode choice).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/u_resolution.h"

// The dialog's window and where its controls lie, in client pixels.
namespace resdialog {
inline constexpr const char* Caption = "Aufl\xF6sung ausw\xE4hlen";
inline constexpr const char* WindowedText = "Fenstermodus (800x600)";
inline constexpr const char* ContinueText = "Weiter";
inline constexpr const char* CancelText = "Abbrechen";
inline constexpr int Width = 200, Height = 240;  // placed at the screen centre minus (100, 120)
inline constexpr int BoxX = 10, BoxWidth = 175;
inline constexpr int AdapterY = 10, DeviceY = 35;
inline constexpr int ModeListY = 60, ModeListHeight = 100;
inline constexpr int WindowedY = 165;
inline constexpr int ButtonY = 185, ButtonWidth = 72, ButtonHeight = 20;
inline constexpr int ContinueX = 23, CancelX = 105;
// The look: font height, padding inside boxes, spacing between list rows (a row of the mode
// list is FontPixels + RowSpacing high, the first one FramePaddingY below the list's top).
inline constexpr int FontPixels = 12, FramePaddingX = 4, FramePaddingY = 2, RowSpacing = 3;
}  // namespace resdialog

// Shows the dialog and returns when it is closed; true unless it was cancelled.
bool ResolutionDialog(TGraphicSystem& graphicSystem);

// A mode as the mode list shows it: "640 x 480 x 16" (32 for the 32-bit formats, 16 for all
// others).
std::string ModeText(const TModeInfo& mode);

// What the dialog shows and what its controls do, apart from the window that draws it: the texts
// of its lists (Windows-1252) and the choices, written straight into the graphic system.
class TResolutionDialogModel {
 public:
  explicit TResolutionDialogModel(TGraphicSystem& graphicSystem);

  const std::vector<std::string>& AdapterItems() const { return adapters_; }
  const std::vector<std::string>& DeviceItems() const { return devices_; }
  const std::vector<std::string>& ModeItems() const { return modes_; }
  std::int32_t CurrentAdapter() const;
  std::int32_t CurrentDevice() const;
  std::int32_t CurrentMode() const;
  bool WindowedChecked() const { return windowedChecked_; }
  bool Closed() const { return closed_; }
  bool Result() const { return result_; }

  // The adapter box, the device box and the mode list; an index outside the list changes nothing.
  void ChooseAdapter(std::int32_t index);
  void ChooseDevice(std::int32_t index);
  void ChooseMode(std::int32_t index);
  void ToggleWindowed() { windowedChecked_ = !windowedChecked_; }
  // "Weiter": the device's windowed flag from the check box, closed with True.
  void Continue();
  // "Abbrechen", or the window closed: closed with False.
  void Cancel();

 private:
  TD3DAdapterInfo& Adapter();
  TD3DDeviceInfo& Device();
  void Refill();

  TGraphicSystem& gs_;
  std::vector<std::string> adapters_, devices_, modes_;
  bool windowedChecked_ = true;
  bool closed_ = false;
  bool result_ = false;
};
