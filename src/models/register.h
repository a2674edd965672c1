#pragma once
// The working-time model functions callable by name.
namespace pyx::models {

void registerFolder();

}  // namespace pyx::models
