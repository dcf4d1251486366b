// The web page: the ANSI bulletin's cells as HTML.
#include "bulletin/html_writer.h"

#include <array>

#include "bulletin/ansi_writer.h"
#include "bulletin/bulletin_parts.h"
#include "bulletin/new_files_writer.h"
#include "dos/cp437.h"

namespace talvenor {

namespace {

// The usual VGA palette of the 16 PC text colours.
constexpr std::array<const char*, 16> kPalette = {
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff"};

// Appends a text from outside (code page 437) as HTML text: every character
// as the screen shows it, and never as markup.
void append_text(std::string& out, std::string_view cp437) {
  for (char c : cp437) {
    char32_t u = cp437_glyph(static_cast<unsigned char>(c));
    switch (u) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        append_utf8(out, u);
    }
  }
}

// One bulletin's cells as a <pre> block.
void append_page(std::string& out, const std::vector<ColouredLine>& lines, const RunSettings& s,
                 std::size_t background) {
  out += "<pre>";
  std::size_t foreground = 7;
  for (const ColouredLine& line : lines) {
    for (const ColouredSegment& segment : line.segments) {
      std::uint16_t n = colour_of(s, segment.colour).colour_number;
      if (n < 16) foreground = n;
      if (segment.text.empty()) continue;
      // A screen reader would read a rule as a row of '='.
      bool rule = segment.text.starts_with(bulletin_parts::kRuleLine);
      out += "<span class=\"f" + std::to_string(foreground) + " b" + std::to_string(background) +
             (rule ? "\" aria-hidden=\"true\">" : "\">");
      append_text(out, segment.text);
      out += "</span>";
    }
    out += "\n";
  }
  out += "</pre>\n";
}

}  // namespace

std::string compose_html_page(const BulletinData& data) {
  const RunSettings& s = data.settings;
  // A colour number of 16 or more has no PC colour: the screen keeps the
  // one before it, as the ANSI sequence it makes changes nothing either.
  std::size_t background = s.background < 8 ? s.background : 0;
  std::string out;
  out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  out += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  out += "<title>";
  append_text(out, s.title.empty() ? std::string("File Areas Statistics") : s.title);
  out += "</title>\n<style>\n";
  // The 80 columns fit the screen's width: 16 px characters where there is
  // room, smaller ones on a narrow screen (a phone), so that no column is
  // pushed off to the right. A monospace cell is 0.6 em wide; 50 em for 80
  // columns leaves room for a font a little wider. The width is the page's
  // own (cqi, its container's) where the browser knows it, else the
  // window's less the padding; a font wider still scrolls inside the page.
  // The background is the root's: a container's own would not reach the
  // rest of the window.
  out += ":root { color-scheme: dark; background: ";
  out += kPalette[background];
  out += "; }\n";
  out += "body { margin: 0; padding: 16px; container-type: inline-size; }\n";
  out +=
      "pre { margin: 0; overflow-x: auto; max-width: 100%; "
      "font-family: \"Perfect DOS VGA 437\", \"Courier New\", monospace; "
      "font-size: min(16px, calc((100vw - 32px) / 50)); font-size: min(16px, calc(100cqi / 50)); "
      "line-height: 1.25; }\n";
  for (std::size_t i = 0; i < 16; ++i) {
    out += ".f" + std::to_string(i) + " { color: " + kPalette[i] + "; }\n";
  }
  for (std::size_t i = 0; i < 8; ++i) {
    out += ".b" + std::to_string(i) + " { background: " + kPalette[i] + "; }\n";
  }
  out += "</style>\n</head>\n<body>\n";
  append_page(out, coloured_bulletin_lines(data), s, background);
  // The new-files bulletin stands below the statistics.
  if (s.new_files_days) append_page(out, new_files_lines(data, true), s, background);
  out += "</body>\n</html>\n";
  return out;
}

}  // namespace talvenor
