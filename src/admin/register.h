#pragma once
// This folder's share of the program's registration: its functions callable
// by name and the entries it puts in place of the defaults.
namespace pyx::admin {

void registerFolder();

}  // namespace pyx::admin
