// The sky box around a level.
#pragma once

class TSkyBox {
 public:
  TSkyBox() = default;
};

extern TSkyBox* SkyBox;
