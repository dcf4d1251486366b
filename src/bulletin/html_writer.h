// The web page (HTMLPATH): the ANSI bulletin as a PC screen shows it.
#pragma once

#include <string>

#include "bulletin/bulletin.h"
#include "common/exit_code.h"
#include "dos/environment.h"
#include "host/file_replace.h"

namespace talvenor {

// One self-contained HTML5 page (inline CSS, no script, nothing fetched):
// the ANSI bulletin's lines cell for cell in the 16 PC text colours on the
// BACKGROUND colour, code page 437 as Unicode, as text in a <pre>.
std::string compose_html_page(const BulletinData& data);

}  // namespace talvenor
