#pragma once
// The two tables of the central file store: IN ("QVI", area 50) holds whole
// text files under an id, VC ("QVV", area 51) records per workstation which
// version of each stored file it last wrote or stored. Same open protocol as
// the members of catalogue.h; VC is created when missing unless told not to.
#include <string>

#include "tables/open.h"
#include "tables/structure.h"

namespace pyx {

// Width of IN's and VC's IID: ids longer than it are refused by the store.
inline constexpr int kStoreIdWidth = 16;
// Width of VC's ArbPlatz (the workstation id is cut or padded to it).
inline constexpr int kStoreHostWidth = 15;

int IN_USE(bool lOpen = false, const OpenArgs& a = {});
bool IN_creat(const std::string& cFile, const std::string& cDriver = "");
IndexList IN_ILIST(const std::string& cBase, const std::string& cPath, bool lAll,
                   const std::string& cSelect = "");
bool IN_INDEX(const std::string& cBase = "QVI", const std::string& cPath = "");

int VC_USE(bool lOpen = false, const OpenArgs& a = {});
bool VC_creat(const std::string& cFile, const std::string& cDriver = "");
IndexList VC_ILIST(const std::string& cBase, const std::string& cPath, bool lAll,
                   const std::string& cSelect = "");
bool VC_INDEX(const std::string& cBase = "QVV", const std::string& cPath = "");

}  // namespace pyx
