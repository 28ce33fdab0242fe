#include "engine/u_resdialog.h"
#include "engine/u_error.h"

#include <cstdio>

#include "platform/win32/win32.h"

// The dialog needs list and combo-box controls, which the window layer does not have: it reports
// that it cannot be shown and counts as cancelled, so start-up fails visibly.
bool ResolutionDialog(TGraphicSystem&) {
  ReportError("the resolution dialog is not available; start-up is cancelled");
  MessageBoxA(nullptr, "Der Auswahldialog f\xFCr die Aufl\xF6sung ist nicht verf\xFC" "gbar.",
              "Aufl\xF6sung ausw\xE4hlen", MB_ICONERROR);
  return false;
}
