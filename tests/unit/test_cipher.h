// The program's cipher object (Encrypt) for the time of one test: a fixture that reads or writes
// the game's data files holds one, so that it never reads through an object another test made
// or freed. Nested holders restore the one before them.
#pragma once
#include <memory>

#include "engine/u_Encrypt.h"

class TTestCipher {
 public:
  TTestCipher() : own_(std::make_unique<TEncrypt>()), before_(Encrypt) { Encrypt = own_.get(); }
  ~TTestCipher() {
    if (Encrypt == own_.get()) Encrypt = before_;
  }
  TTestCipher(const TTestCipher&) = delete;
  TTestCipher& operator=(const TTestCipher&) = delete;

 private:
  std::unique_ptr<TEncrypt> own_;
  TEncrypt* before_;
};
