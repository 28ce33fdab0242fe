// A contact watcher with a second contact marker that the game tests and clears.
#pragma once
#include <cstdint>

#include "physics/u_zxEvents.h"

class TWKEvent : public TZXMaterialEvent {
 public:
  std::int32_t FContactMarker2 = 0;  // 255 after a pair step with contacts; cleared by the game

  void OnEnd() override;
};
