// Reads a whole stream of a document file into memory, for TValueCursor.
#pragma once

#include <string>
#include <string_view>

#include "platform/cfb/CompoundFile.h"

namespace nv::layout {

// The bytes of the stream `name` in `parent`. S_OK when all of them were read; the engine's
// failure (and the bytes read before it) otherwise.
HRESULT ReadWholeStream(const StoragePtr& parent, std::string_view name, std::string& bytes);

}  // namespace nv::layout
