#pragma once

namespace pyx::attendance {

// Registers the attendance list's entries (ErzAnwLi, AnweLi, MoAnwLi).
void registerFolder();

}  // namespace pyx::attendance
