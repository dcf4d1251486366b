/*
 * Writes the text of a dry run from what see() gathered and what DryRunInputs carries.
 * report_sources() needs no records and can run first; see() then keeps number, name and any
 * reason for exclusion of each record, and report() sets these against the filled AreaTable. The
 * two are matched by order alone: the n-th selected record is taken to be the table's n-th entry,
 * so see() must get the records in the order the table was filled, under the same settings. Checks
 * on directories and outputs are made while their lines are written, and their failures decide the
 * result of report().
 */
#include "run/dry_run.h"

#include "areas/area_selection.h"
#include "bulletin/bulletin_parts.h"
#include "bulletin/outputs.h"
#include "census/census.h"
#include "dos/cp437.h"
#include "dos/dos_path.h"
#include "dos/shown_text.h"
#include "host/file_replace.h"
#include "host/host_path.h"

namespace talvenor {

namespace {

// A DOS text (an area name, a DOS path, the title) as the console shows it.
std::string shown_dos(std::string_view text, bool utf8) {
  // shown_text must see the DOS bytes, so the conversion comes last: the title byte 82h then comes
  // out as the two bytes C3 A9.
  std::string shown = shown_text(text);
  return utf8 ? cp437_to_utf8(shown) : shown;
}

std::string level_text(const char* keyword, const AccessFilter& filter) {
  std::string text = std::string(keyword) + " ";
  // A filter that is off shows no number, so that a minimum level isn't mistaken for one in force.
  text += filter.level_filter_on ? std::to_string(filter.min_level) : "(no test)";
  return text;
}

std::string flags_text(const char* keyword, const AccessFilter& filter) {
  std::string text = std::string(keyword) + " ";
  if (!filter.flag_filter_on) return text + "(no test)";
  for (std::size_t s = 0; s < filter.flag_sets.size(); ++s) {
    if (s > 0) text += ' ';
    // Dashes keep the place of an empty set, so the sets after it can still be told apart by
    // position.
    text += filter.flag_sets[s].empty() ? std::string("--------") : filter.flag_sets[s];
  }
  return text;
}

void report_drives(const DryRunInputs& inputs, Output& out) {
  // With the process's own environment given, a variable found there is credited to it and one
  // known only from the DOSBox file to its line. Without it the run's lookup takes its place.
  const EnvLookup& environment = inputs.environment ? *inputs.environment : inputs.env;
  auto from_file = [&](std::size_t line) {
    return "line " + std::to_string(line) + " of " +
           shown_host_path(inputs.dosbox_file.value_or(""));
  };
  if (inputs.dosbox_file) {
    out.write("DOSBox configuration: " + shown_host_path(*inputs.dosbox_file) + "\n");
  }
  out.write("Drives:\n");
  bool any = false;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    std::string variable = std::string("TALVENOR_DRIVE_") + letter;
    std::optional<std::string> own = environment(variable);
    // The letter is the index: A is 0, C is 2, Z is 25.
    const std::optional<DosboxDrive>& mounted =
        inputs.dosbox.drives[static_cast<std::size_t>(letter - 'A')];
    // The environment wins over a DOSBox mount of the same letter. A disk image is also a mount,
    // so it has to be tested before the plain folder.
    if (own) {
      out.write(std::string("  ") + letter + ": is " + shown_host_path(*own) + " (" + variable +
                " in the environment)\n");
    } else if (mounted && mounted->disk_image) {
      out.write(std::string("  ") + letter + ": is a disk image, which cannot be read (" +
                from_file(mounted->line) + ")\n");
    } else if (mounted) {
      out.write(std::string("  ") + letter + ": is " + shown_host_path(mounted->host_folder) +
                " (" + from_file(mounted->line) + ")\n");
    } else {
      // Passes over the assignment to any, so the "none mapped" line appears only when no letter
      // from A to Z had a source.
      continue;
    }
    any = true;
  }
  if (!any) out.write("  none mapped (set TALVENOR_DRIVE_C and the like, or --dosbox=FILE)\n");
  // QUICK, and RA and PROBOARD where they are set, each with its source.
  const AreaFile& area_file = inputs.area_file;
  for (std::string_view name : area_file_variables()) {
    // Built up but not written until a source is found: an unset RA or PROBOARD leaves no line at
    // all, while QUICK gets "not set".
    std::string text = std::string(name) + " is ";
    if (std::optional<std::string> own = environment(name)) {
      // An empty RA or PROBOARD counts as unset, and is said so.
      text += own->empty() && name != "QUICK" ? std::string("empty (the environment): not used")
                                              : shown_dos(*own, inputs.utf8) + " (the environment)";
    } else if (const DosboxVariable* set = inputs.dosbox.variable(name)) {
      text += shown_dos(set->value, inputs.utf8) + " (" + from_file(set->line) + ")";
    } else if (name == "QUICK") {
      text += "not set";
    } else {
      continue;
    }
    // Written without its line end, because the area file may still follow on the same line.
    out.write(text);
    // FILECFG.DAT found by QUICK or in the current folder is named on
    // QUICK's line, as it always was.
    if (name == "QUICK" && !area_file.named_by_control_file &&
        area_file.layout == &kQuickbbsLayout) {
      out.write(": FILECFG.DAT is " + shown_dos(area_file.dos_path, inputs.utf8));
    }
    out.write("\n");
  }
  // The exact opposite of the test in the loop, so the area file is named either on QUICK's line
  // or here, not twice. Layouts are compared by address, so a copy of kQuickbbsLayout would count
  // as another board's. AREAFILE C:\QBBS\AREAS.DAT has the QuickBBS layout but still lands here,
  // as the control file named it.
  if (area_file.named_by_control_file || area_file.layout != &kQuickbbsLayout) {
    const AreaLayout& layout = *area_file.layout;
    out.write("Area file: " + shown_dos(area_file.dos_path, inputs.utf8) + ", " +
              std::string(layout.board_name) + " " + std::string(layout.file_name) + " (" +
              std::to_string(layout.record_size) + "-byte records), chosen by " +
              area_file.chosen_by + "\n");
  }
}

void report_settings(const RunSettings& settings, const DryRunInputs& inputs, Output& out) {
  out.write("Settings:\n");
  // Each setting that names an output, once.
  std::string_view shown_keyword;
  for (const OutputFile& output : output_files()) {
    // Only neighbours are compared, so entries of output_files() that share a keyword must stand
    // together. PATH, which gives an .ASC and an .ANS file, thus gets one line.
    if (output.keyword == shown_keyword) continue;
    shown_keyword = output.keyword;
    // The table entry holds a pointer to a member of RunSettings, which picks the field to show.
    const std::string& value = settings.*output.setting;
    if (output.setting == &RunSettings::new_path) {
      // Only a run with NEWFILES writes the new-files pair.
      if (settings.new_files_days) {
        out.write("  NEWFILES " + std::to_string(*settings.new_files_days) + ", NEWPATH " +
                  shown_dos(value, inputs.utf8) + "\n");
      }
      continue;
    }
    out.write(
        "  " + std::string(output.keyword) + " " +
        (output.when_set && value.empty() ? std::string("(none)") : shown_dos(value, inputs.utf8)) +
        "\n");
  }
  out.write("  TITLE " + shown_dos(settings.title, inputs.utf8) + "\n");
  std::string patterns = "  FILESPECS";
  for (const std::string& pattern : settings.file_specs.specs) {
    patterns += " " + shown_dos(pattern, inputs.utf8);
  }
  if (settings.file_specs.count() == 0) patterns += " (none: no file is counted)";
  out.write(patterns + "\n");
  out.write("  " + level_text("DOWNLOADSEC", settings.download) + ", " +
            level_text("SEARCHSEC", settings.search) + ", " +
            level_text("TEMPLATESEC", settings.template_filter) + "\n");
  out.write("  " + flags_text("DOWNLOADSECFLAGS", settings.download) + "\n");
  out.write("  " + flags_text("SEARCHSECFLAGS", settings.search) + "\n");
  out.write("  " + flags_text("TEMPLATESECFLAGS", settings.template_filter) + "\n");
  std::string colours = "  COLOR0 to COLOR10";
  for (const ColourSetting& colour : settings.colours) {
    colours += " " + std::to_string(colour.colour_number);
  }
  out.write(colours + ", BACKGROUND " + std::to_string(settings.background) + "\n");
  // Each EXCLUDE range in effect, with the line that set it.
  std::string excluded;
  for (std::uint32_t n = 1; n < settings.exclude_lines.size(); ++n) {
    std::uint32_t line = settings.exclude_lines[n];
    if (line == 0) continue;
    std::uint32_t last = n;
    // The bound is tested first, so a range that reaches the last entry doesn't read past it.
    while (last + 1 < settings.exclude_lines.size() && settings.exclude_lines[last + 1] == line) {
      ++last;
    }
    excluded += (excluded.empty() ? " " : ", ") + std::to_string(n) +
                (last > n ? "-" + std::to_string(last) : std::string()) + " (line " +
                std::to_string(line) + ")";
    // Moves to the end of the range just shown; the loop's own step then goes on to the first
    // number after it.
    n = last;
  }
  if (!excluded.empty()) out.write("  EXCLUDE" + excluded + "\n");
  const ControlNotes& notes = inputs.control_notes;
  if (notes.count() > 0) {
    out.write("Control file notes:\n");
    for (const std::string& note : notes.kept)
      out.write("  " + shown_dos(note, inputs.utf8) + "\n");
    if (notes.more > 0) out.write("  ... and " + std::to_string(notes.more) + " more notes.\n");
  }
}

// The files a run would write, each with whether it can be; the count of
// those that cannot.
std::size_t report_outputs(const RunSettings& settings, const DryRunInputs& inputs, Output& out) {
  out.write("Files written:\n");
  std::size_t unwritable = 0;
  for (const OutputFile& output : output_files()) {
    std::optional<std::string> dos_name = output_name(output, settings);
    // An output that the settings don't ask for has no name, and is neither listed nor counted.
    if (!dos_name) continue;
    std::string text = "  " + shown_dos(*dos_name, inputs.utf8);
    // Doubles as the verdict: still unset after the checks below, it means the file can be
    // written.
    std::optional<std::string> reason;
    // The place has one of three results: a host path, which replaceable() then tests; a name that
    // names no file; or a drive that isn't mapped, with its own reason.
    bulletin_parts::OutputPlace place = bulletin_parts::place_output(*dos_name, inputs.env);
    if (place.host) {
      text += " is " + shown_host_path(*place.host);
      if (Status status = replaceable(*place.host); !status.ok()) reason = status.message();
    } else if (place.names_no_file) {
      reason = "its name names no file";
    } else {
      reason = place.unmapped_reason;
    }
    if (reason) {
      text += ": cannot be written (" + shown_text(*reason) + ")";
      ++unwritable;
    } else {
      text += ": can be written";
    }
    out.write(text + "\n");
  }
  return unwritable;
}

}  // namespace

// Works out the reason now and copies the name, since the record is only lent for the call. No
// reason means selected.
void DryRun::see(std::uint32_t record_number, const FileAreaRecord& record) {
  records_.push_back(
      {record_number, record.name, exclusion_reason(record, settings_, record_number)});
}

void DryRun::report_sources(const DryRunInputs& inputs, Output& out) { report_drives(inputs, out); }

bool DryRun::report(const AreaTable& table, const DryRunInputs& inputs, Output& out) const {
  report_settings(settings_, inputs, out);
  bool all_listable = true;
  std::size_t selected = 0;
  std::size_t unlisted = 0;
  // Two parallel flat lists, dos and host, with per_area entries for each area of the table in
  // turn.
  AreaDirectories directories = find_area_directories(table, settings_.file_specs, inputs.env);
  for (const Seen& seen : records_) {
    std::string line = "Record " + std::to_string(seen.record_number) + ": " +
                       shown_dos(seen.name, inputs.utf8) + ": ";
    if (seen.left_out) {
      // "left out by EXCLUDE on line 4" says it in its own words.
      bool worded = seen.left_out->starts_with("left out");
      out.write(line + (worded ? "" : "left out: ") + *seen.left_out + "\n");
      continue;
    }
    // selected is both the count so far and the index of the next table entry. Once the table's
    // entries are used up, further selected records are only counted, which keeps the index below
    // in range.
    if (selected >= table.area_count()) {
      ++selected;
      out.write(line + "selected, not reported: only the first " +
                std::to_string(AreaTable::kCapacity) + " areas are reported\n");
      continue;
    }
    // Records left out take no entry. If record 2 of 3 is left out, record 3 finds entries[1],
    // whose number is still 3.
    const AreaEntry& area = table.entries[selected];
    out.write(line + "selected as area " + std::to_string(area.number) + "\n");
    // With two directories per area, the area at index 1 owns entries 2 and 3.
    for (std::size_t d = selected * directories.per_area; d < (selected + 1) * directories.per_area;
         ++d) {
      const std::string& dos_directory = directories.dos[d];
      std::string text = "  " + shown_dos(dos_directory, inputs.utf8);
      const std::optional<std::string>& host = directories.host[d];
      if (host) text += " is " + shown_host_path(*host);
      // Also asked when there is no host path: the reason then says that the drive isn't mapped.
      if (Status listed = listable(dos_directory, host, inputs.env); !listed.ok()) {
        text += ": cannot be listed (" + listed.reason() + ")";
        all_listable = false;
        ++unlisted;
      } else {
        text += ": can be listed";
      }
      out.write(text + "\n");
    }
    // Description lists matter only to a run with NEWFILES. A missing or unreadable one is shown
    // but changes neither the counts nor the result.
    if (settings_.new_files_days) {
      DescriptionListState list = description_list_state(area, inputs.env);
      std::string text = "  description list " + shown_dos(list.dos_path, inputs.utf8);
      if (list.host_path) text += " is " + shown_text(*list.host_path);
      switch (list.outcome) {
        case DescriptionListState::Outcome::kRead:
          text += ": found";
          break;
        case DescriptionListState::Outcome::kMissing:
          text += ": missing";
          break;
        case DescriptionListState::Outcome::kUnreadable:
          text += ": cannot be read (" + shown_text(list.reason) + ")";
          break;
      }
      out.write(text + "\n");
    }
    ++selected;
  }
  std::size_t unwritable = report_outputs(settings_, inputs, out);
  out.write("Records: " + std::to_string(records_.size()) +
            ", selected: " + std::to_string(selected) +
            ", directories that cannot be listed: " + std::to_string(unlisted) +
            ", files that cannot be written: " + std::to_string(unwritable) + ".\n");
  // Records left out, or selected beyond the table's capacity, don't make this false; only
  // directories and outputs do.
  return all_listable && unwritable == 0;
}

}  // namespace talvenor
