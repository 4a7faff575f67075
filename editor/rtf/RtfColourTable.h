// The colour table of an RTF document (\colortbl) as the reader gathers it.
#pragma once

#include <optional>
#include <vector>

#include "editor/rtf/RichText.h"

namespace nv::rtf {

class TRtfColourTable {
 public:
  enum class TComponent { Red, Green, Blue };

  // Starts reading the table afresh.
  void Begin();

  // Sets one component of the entry being read (clamped to 0..255).
  void SetComponent(TComponent component, int value);

  // Ends the entry at its ';': an entry without components is the automatic colour.
  void EndEntry();

  // Colour `index`; none for the automatic colour and for an index past the table.
  std::optional<TColour> At(int index) const;

 private:
  std::vector<std::optional<TColour>> fColours;
  TColour fColour;
  bool fGiven = false;
};

}  // namespace nv::rtf
