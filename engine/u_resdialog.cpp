/*
 * Lets the user pick adapter, device and display mode before start-up goes on. The model writes
 * each choice straight into the graphic system and rebuilds its text lists after a change of
 * adapter or device. The window code redraws the controls from the model in each frame and passes
 * clicks back to it, until the model is closed. Continue closes it with true, Cancel or a frame
 * that cannot begin with false. Cancelling does not take back choices already written.
 */
#include "engine/u_resdialog.h"

#include <functional>

#include "engine/u_error.h"
#include "platform/dialog/dialog_window.h"
#include "platform/win32/win32.h"

// ---------------------------------------------------------------- the model

std::string ModeText(const TModeInfo& mode) {
  const int depth = FormatDepth(mode.Format) == 32 ? 32 : 16;
  return std::to_string(mode.Width) + " x " + std::to_string(mode.Height) + " x " + std::to_string(depth);
}

TResolutionDialogModel::TResolutionDialogModel(TGraphicSystem& graphicSystem) : gs_(graphicSystem) {
  // Indexes outside the lists (a graphic system that was never enumerated) start at the first entry.
  auto within = [](std::int32_t& index, std::int32_t count) {
    // An empty list has count 0 and ends up with index 0, which still lies inside the fixed arrays
    // of the graphic system.
    if (index < 0 || index >= count) index = 0;
  };
  // The order matters: Adapter() indexes with the adapter number and Device() with the device
  // number, so each must be in range before the next level is reached.
  within(gs_.CurrentAdapter, gs_.NumAdapters);
  TD3DAdapterInfo& a = Adapter();
  within(a.CurrentDevice, a.NumDevices);
  TD3DDeviceInfo& d = Device();
  within(d.CurrentMode, d.NumModes);
  Refill();
}

std::int32_t TResolutionDialogModel::CurrentAdapter() const { return gs_.CurrentAdapter; }

std::int32_t TResolutionDialogModel::CurrentDevice() const {
  return gs_.Adapters[gs_.CurrentAdapter].CurrentDevice;
}

std::int32_t TResolutionDialogModel::CurrentMode() const {
  const TD3DAdapterInfo& a = gs_.Adapters[gs_.CurrentAdapter];
  return a.Devices[a.CurrentDevice].CurrentMode;
}

TD3DAdapterInfo& TResolutionDialogModel::Adapter() { return gs_.Adapters[gs_.CurrentAdapter]; }

TD3DDeviceInfo& TResolutionDialogModel::Device() { return Adapter().Devices[Adapter().CurrentDevice]; }

// Works from the top down, since the devices depend on the current adapter and the modes on the
// current device. The first empty list ends it and leaves the lists below empty too.
void TResolutionDialogModel::Refill() {
  adapters_.clear();
  devices_.clear();
  modes_.clear();
  for (int a = 0; a < gs_.NumAdapters; ++a) adapters_.emplace_back(gs_.Adapters[a].AdapterIdentifier.Description);
  if (adapters_.empty()) return;
  const TD3DAdapterInfo& ad = Adapter();
  for (int d = 0; d < ad.NumDevices; ++d) devices_.push_back(ad.Devices[d].Description);
  if (devices_.empty()) return;
  const TD3DDeviceInfo& dev = Device();
  for (int m = 0; m < dev.NumModes; ++m) modes_.push_back(ModeText(dev.Modes[m]));
}

void TResolutionDialogModel::ChooseAdapter(std::int32_t index) {
  if (closed_ || index < 0 || index >= static_cast<std::int32_t>(adapters_.size())) return;
  // Each adapter keeps its own current device and each device its own current mode, so coming back
  // to an adapter brings back what was chosen there.
  gs_.CurrentAdapter = index;
  Refill();
}

void TResolutionDialogModel::ChooseDevice(std::int32_t index) {
  if (closed_ || index < 0 || index >= static_cast<std::int32_t>(devices_.size())) return;
  Adapter().CurrentDevice = index;
  Refill();
}

void TResolutionDialogModel::ChooseMode(std::int32_t index) {
  if (closed_ || index < 0 || index >= static_cast<std::int32_t>(modes_.size())) return;
  Device().CurrentMode = index;
}

void TResolutionDialogModel::Continue() {
  // With no mode to run in, the button does nothing and the dialog can only be cancelled.
  if (closed_ || modes_.empty()) return;
  // A device that cannot render into a window runs full screen, checked box or not.
  TD3DDeviceInfo& dev = Device();
  dev.Windowed = windowedChecked_ && dev.CanDoWindowed;
  closed_ = true;
  result_ = true;
}

void TResolutionDialogModel::Cancel() {
  // DrawControls asks for Cancel after Continue within the same frame; whichever closes the model
  // first decides the result.
  if (closed_) return;
  closed_ = true;
  result_ = false;
}

// ---------------------------------------------------------------- the window

namespace {

using namespace resdialog;

// ImGui takes UTF-8, while the list texts are Windows-1252. Mode texts are plain ASCII and are
// drawn without this step.
std::string Utf8(const std::string& cp1252) { return win32::Utf8FromCp1252(cp1252.c_str()); }

// A combo box at the cursor over items, showing the current one; choose is called with the
// index the user picks.
void ComboBox(const char* id, const std::vector<std::string>& items, std::int32_t current,
              const std::function<void(std::int32_t)>& choose) {
  const bool valid = current >= 0 && current < static_cast<std::int32_t>(items.size());
  const std::string preview = valid ? Utf8(items[static_cast<size_t>(current)]) : std::string();
  ImGui::SetNextItemWidth(BoxWidth);
  // EndCombo may only be called when BeginCombo returned true, that is while the list is dropped
  // down.
  if (!ImGui::BeginCombo(id, preview.c_str())) return;
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(items.size()); ++i) {
    // The index serves as part of the ID, so entries with the same text stay separate controls.
    ImGui::PushID(i);
    // A pick can rebuild the very vector that items refers to. The loop therefore reads size and
    // element afresh in each pass and keeps no reference to an element.
    if (ImGui::Selectable(Utf8(items[static_cast<size_t>(i)]).c_str(), i == current)) choose(i);
    ImGui::PopID();
  }
  ImGui::EndCombo();
}

// The controls of one frame. scrollToMode brings the current mode into view (when the list was
// filled anew).
void DrawControls(TResolutionDialogModel& model, bool scrollToMode) {
  // The boxes are drawn from the top down, so after a pick in one of them the controls below
  // already show the new lists in the same frame.
  ImGui::SetCursorPos(ImVec2(BoxX, AdapterY));
  ComboBox("##adapter", model.AdapterItems(), model.CurrentAdapter(), [&](std::int32_t i) { model.ChooseAdapter(i); });
  ImGui::SetCursorPos(ImVec2(BoxX, DeviceY));
  ComboBox("##device", model.DeviceItems(), model.CurrentDevice(), [&](std::int32_t i) { model.ChooseDevice(i); });

  ImGui::SetCursorPos(ImVec2(BoxX, ModeListY));
  if (ImGui::BeginListBox("##modes", ImVec2(BoxWidth, ModeListHeight))) {
    const auto& modes = model.ModeItems();
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(modes.size()); ++i) {
      ImGui::PushID(i);
      const bool current = i == model.CurrentMode();
      if (ImGui::Selectable(modes[static_cast<size_t>(i)].c_str(), current)) model.ChooseMode(i);
      if (current && scrollToMode) ImGui::SetScrollHereY();
      ImGui::PopID();
    }
    ImGui::EndListBox();
  }

  ImGui::SetCursorPos(ImVec2(BoxX, WindowedY));
  bool checked = model.WindowedChecked();
  // Checkbox flips only the local copy; when it reports a click, the model's own flag is flipped
  // to match.
  if (ImGui::Checkbox(WindowedText, &checked)) model.ToggleWindowed();

  ImGui::SetCursorPos(ImVec2(ContinueX, ButtonY));
  if (ImGui::Button(ContinueText, ImVec2(ButtonWidth, ButtonHeight))) model.Continue();
  ImGui::SetCursorPos(ImVec2(CancelX, ButtonY));
  if (ImGui::Button(CancelText, ImVec2(ButtonWidth, ButtonHeight))) model.Cancel();
}

}  // namespace

bool ResolutionDialog(TGraphicSystem& graphicSystem) {
  if (graphicSystem.NumAdapters <= 0) {
    ReportError("the resolution dialog has no adapter to offer; start-up is cancelled");
    return false;
  }
  TResolutionDialogModel model(graphicSystem);
  dialog::TDialogLook look;
  look.FontPixels = FontPixels;
  look.FramePaddingX = FramePaddingX;
  look.FramePaddingY = FramePaddingY;
  look.ItemSpacingY = RowSpacing;
  dialog::TDialogWindow window;
  // On a 1920 x 1080 screen this gives x = 960 - 100 = 860 and y = 540 - 120 = 420.
  const int x = GetSystemMetrics(SM_CXSCREEN) / 2 - Width / 2;
  const int y = GetSystemMetrics(SM_CYSCREEN) / 2 - Height / 2;
  if (!window.Open(Caption, x, y, Width, Height, look)) {
    ReportError("the resolution dialog cannot be shown (" + window.Error() + "); start-up is cancelled");
    return false;
  }
  // The dialog's own loop, until one of its buttons or the window's close button ends it.
  std::int32_t shownAdapter = -1, shownDevice = -1;
  while (!model.Closed()) {
    if (!window.BeginFrame()) {
      model.Cancel();
      break;
    }
    // A pick made while drawing shows up here one frame later, and the mode list then scrolls to
    // its current row. The starting values of -1 match no index, so the first frame scrolls as
    // well.
    const bool refilled = model.CurrentAdapter() != shownAdapter || model.CurrentDevice() != shownDevice;
    shownAdapter = model.CurrentAdapter();
    shownDevice = model.CurrentDevice();
    DrawControls(model, refilled);
    window.EndFrame();
  }
  window.Close();
  return model.Result();
}
