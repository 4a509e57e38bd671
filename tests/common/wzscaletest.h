// A test body run in a process of its own at another Qt scale; the test
// programs only (it reports through GoogleTest).
#pragma once

namespace wztest {

// Qt's scale of a process (QT_SCALE_FACTOR) is read once, when its
// application object is made. A test of the windows at another scale (200 %
// on the offscreen 800 x 600 screen leaves 400 x 300 of Qt's pixels) runs
// its body in a process of its own:
//     if (!wztest::runs_at_scale("2"))
//         return;
// Called in a process at another scale, it runs the current test alone in a
// new process of this test program at the factor, passes its output on,
// fails the current test when that one does not pass, and returns false. In
// the process at the factor it returns true: the body runs there.
bool runs_at_scale(const char* factor);

} // namespace wztest
