// The software mouse cursor.
#pragma once

class TCursor {
 public:
  TCursor() = default;
};

extern TCursor* Cursor;
