#pragma once

#include <cstddef>
#include <string>

// A text cut for showing. Widgets lay a text out whole, however long: a
// thrown message or a name of some million characters took seconds at every
// paint. What is shown or logged of a text that comes from a document (an
// error text, a name, an address) goes through here; the text stored is
// never changed.
//
// A character of the document that would act rather than show is shown
// so that it cannot: a tab, a line break or a line or paragraph separator
// (which would forge lines of a log) as one space; the bidirectional
// formatting characters (a right-to-left override makes "gnp.exe" read
// "exe.png"; a mark is invisible in any case) not at all, so the text reads
// in its stored order; every other C0 control and DEL as its own caret
// mark, as "cat -v" shows it ("^G" for a bell, "^[" for a terminal
// escape, "^?" for DEL), seen and inert, not as the U+FFFD of a broken
// text; a C1 control, which has no such mark and shows nothing, not at
// all.
//
// At most C_MaxShownChars characters (UTF-8 code points) of the text: a
// longer text is cut after as many and ends with an ellipsis ("…"); a
// control shown as its mark takes two characters. Never splits a
// character; a text that is not valid UTF-8 is cut by bytes at the same
// count, on a byte that does not continue a character.
constexpr std::size_t C_MaxShownChars = 1000;
std::string wz_short_text(const std::string& text, std::size_t maxChars = C_MaxShownChars);
// The same cut with every character kept as it is: for a text kept bounded
// (a script's error text, stored with the script), which whatever shows
// it passes through wz_short_text.
std::string wz_cut_text(const std::string& text, std::size_t maxChars = C_MaxShownChars);
// A text shown in lines, as a label: each line of the text (ended by a line
// feed) broken into lines of at most `width` characters, at its last space
// within the width where it has one (the space is dropped), every character
// shown as wz_short_text shows it. At most `lines` lines: a text that goes
// on ends the last with an ellipsis. Reads no more of the text than it can
// show.
std::string wz_short_lines(const std::string& text, std::size_t width, std::size_t lines);
