#pragma once
// The whole program: every folder built after src/app hands its registration
// (functions by name, the entries that replace the defaults) to the start-up.
// The program calls this before it starts; tests that run the whole start-up
// call it too. Idempotent.
namespace pyx {

void registerProgram();

}  // namespace pyx
