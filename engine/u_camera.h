// The camera: eye, look-at point, up vector and the view and projection matrices it sets on the
// device of the engine instance Engine.
#pragma once
#include "platform/d3dx8/d3dx8math.h"

class TCamera {
 public:
  TD3DXVector3 Eye{0, 0, 0};
  TD3DXVector3 LookAt{0, 0, 1};
  TD3DXVector3 Up{0, 1, 0};
  TD3DXMatrix View;
  TD3DXMatrix Projection;
  float FOV = 0.7853982f;
  float Aspect = 1.2566371f;
  float NearPlane = 1.0f;
  float FarPlane = 1000.0f;

  TCamera();
  void UpdateView();
  void ApplyProjection();
  void SetProjection(float fov, float aspect, float nearPlane, float farPlane);
};

extern TCamera* Camera;
