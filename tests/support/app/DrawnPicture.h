#pragma once
// Where a picture of the app's artwork is drawn on the composed frame, found the way a person
// finds a button: by what is on the screen. The picture is the PNG the build rendered
// (<resources>/UI/<art>.png), read here from the file, not from the scene; each draw command of
// the frame that draws those very pixels is a candidate, and a candidate counts as shown only
// when the composed frame's pixels at its place are the picture's (nothing covers it). A test
// then presses the centre of what it sees through the real pointer path, and asserts what the
// press did, so a button whose picture and handler disagree fails.
//
// Main thread only.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Graphics.h"

namespace testing_support {

class DrawnPicture {
 public:
  // The rectangles (screen pixels, origin bottom left) where picture `art` shows on the frame
  // composed now, ordered left to right, then top to bottom; an error when the picture file is
  // missing or no longer matches what the frame draws.
  static ::testing::AssertionResult Find(engine::Graphics& graphics, const std::string& art,
                                         std::vector<engine::Rect>& shown);
};

}  // namespace testing_support
