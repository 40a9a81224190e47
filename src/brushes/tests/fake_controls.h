#pragma once
// A fake of the brush controls door: every push, enable state and refresh as a line of a log.
#include <map>
#include <string>
#include <vector>

#include "brushes/brush_controls_door.h"

struct FakeControls {
  std::vector<std::string> log;
  std::map<int, bool> enable_state;  // the last enable state of each category
  int methods_category = 0;
  int tool = 1;
  void install();
  static FakeControls& instance();
  bool saw(const std::string& line) const;
  // The last enable state given to a category: 1 on, 0 off, -1 never set.
  int state_of(int category) const;
};
