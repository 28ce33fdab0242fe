// Picture transitions between menu backgrounds.
#pragma once

class TEffects {
 public:
  TEffects() = default;
};

extern TEffects* Effects;
