/*
 * Collects colours entry by entry: SetComponent fills the pending one, EndEntry appends and resets
 * it, and At reads the finished list.
 */
#include "editor/rtf/RtfColourTable.h"

#include <algorithm>
#include <cstdint>

namespace nv::rtf {

void TRtfColourTable::Begin() {
  fColours.clear();
  fColour = {};
  fGiven = false;
}

void TRtfColourTable::SetComponent(TComponent component, int value) {
  const auto v = static_cast<uint8_t>(std::clamp(value, 0, 255));
  (component == TComponent::Red     ? fColour.red
   : component == TComponent::Green ? fColour.green
                                    : fColour.blue) = v;
  fGiven = true;
}

void TRtfColourTable::EndEntry() {
  // For "\colortbl;\red255\green255\blue0;" the first ';' stores an empty entry at 0, so yellow
  // gets index 1, as \highlight1 expects.
  fColours.push_back(fGiven ? std::optional<TColour>(fColour) : std::nullopt);
  fColour = {};
  fGiven = false;
}

std::optional<TColour> TRtfColourTable::At(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= fColours.size()) return std::nullopt;
  return fColours[index];
}

}  // namespace nv::rtf
