// Field instructions (RTF's \fldinst) that the model gives a meaning: hyperlinks.
#pragma once

#include <string>
#include <string_view>

namespace nv::rtf {

// The address of a HYPERLINK instruction (`HYPERLINK "https://..."`, with `\l "name"` giving
// "#name"); empty when `instruction` is no hyperlink.
std::string LinkAddress(std::string_view instruction);

// The HYPERLINK instruction of `address`.
std::string LinkInstruction(std::string_view address);

}  // namespace nv::rtf
