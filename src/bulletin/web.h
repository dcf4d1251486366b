// The bulletin for the web: an HTML page that shows the ANSI bulletin as a
// PC screen would, and a JSON record of the census.
#pragma once

#include <string>

#include "bulletin/bulletin.h"

namespace talvenor {

// One self-contained HTML5 page (inline CSS, no script, nothing fetched):
// the ANSI bulletin's lines cell for cell in the 16 PC text colours on the
// BACKGROUND colour, code page 437 as Unicode, as text in a <pre>.
std::string compose_html_page(const BulletinData& data);

// The census as JSON (docs/WEB.md has its schema), UTF-8.
std::string compose_json_record(const BulletinData& data);

// Write HTMLPATH and JSONPATH as the bulletins are written; nothing when
// the keyword was not given.
StageResult write_html_page(const BulletinData& data, const EnvLookup& env, FileWriter& writer);
StageResult write_json_record(const BulletinData& data, const EnvLookup& env, FileWriter& writer);

}  // namespace talvenor
