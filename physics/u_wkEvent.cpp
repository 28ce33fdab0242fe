/*
 * Adds a second marker, set when a pair ends with contacts.
 */
#include "physics/u_wkEvent.h"

void TWKEvent::OnEnd() {
  TZXMaterialEvent::OnEnd();
  if (FContactCount > 0) FContactMarker2 = 255;
}
