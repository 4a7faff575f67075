// The version resource compiled into the program (VersionTable.cpp is made from the project
// version by the build).
#pragma once

#include "settings/version/TVersionInfo.h"

namespace nv {

const TVersionData& CompiledVersionTable();

}  // namespace nv
