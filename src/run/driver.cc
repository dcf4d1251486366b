#include "run/driver.h"

#include <memory>
#include <string_view>

#include "areas/area_reader.h"
#include "bulletin/bulletin_parts.h"
#include "bulletin/outputs.h"
#include "bulletin/timestamp.h"
#include "census/census.h"
#include "common/run_instant.h"
#include "control/load_settings.h"
#include "dos/dosbox_config.h"
#include "dos/shown_text.h"
#include "host/clock.h"
#include "host/files.h"
#include "host/folder_listings.h"
#include "host/host_path.h"
#include "host/identity.h"
#include "host/process.h"
#include "host/slow_store.h"
#include "host/storage.h"
#include "host/work_pool.h"
#include "run/command_line.h"
#include "run/dry_run.h"

namespace talvenor {

namespace {

// The working storage the figure reports: fifteen text buffers and the
// area table of 200 entries of 135 bytes, as the console has always shown.
constexpr unsigned long kWorkBufferBytes = 6898;
constexpr unsigned long kAreaTableBytes = 200UL * 135UL;

constexpr const char* kVersion = TALVENOR_VERSION;

constexpr std::string_view kHelpText =
    "Usage: talvenor [-?] [-F ctlfile] [--quiet] [--check] [--strict] [--jobs=N]\n"
    "                [--dosbox=FILE]\n"
    "       talvenor --help | --version\n"
    "\n"
    "Writes the file-area statistics bulletin of a QuickBBS, RemoteAccess 2.x or\n"
    "ProBoard board. Reads the control file (TALVENOR.CTL, or ctlfile) and the\n"
    "board's area file: the one its AREAFILE line names; else FILECFG.DAT in the\n"
    "directory named by QUICK, FILES.RA in that named by RA, or FILECFG.PRO in\n"
    "that named by PROBOARD, the first of them set; else FILECFG.DAT in the\n"
    "current directory. Counts the files of the selected areas, and writes the\n"
    "bulletins PATH.ASC and PATH.ANS, and the web page HTMLPATH and the census\n"
    "record JSONPATH where the control file names them.\n"
    "\n"
    "  -?              show the usage text of the DOS program\n"
    "  -F ctlfile      read ctlfile instead of TALVENOR.CTL (also -f)\n"
    "  --quiet         show only warnings and failures on the console\n"
    "  --check         list every record, why it is selected or left out, and the\n"
    "                  directories a run would list; write nothing\n"
    "  --strict        a warning or a control-file line passed over ends the run\n"
    "                  with exit code 3, before any file is written (also the\n"
    "                  control-file keyword STRICT)\n"
    "  --jobs=N        count the areas with N threads (default: the processors\n"
    "                  available)\n"
    "  --dosbox=FILE   take the drives, QUICK, RA and PROBOARD from a DOSBox\n"
    "                  configuration file (also TALVENOR_DOSBOX); the\n"
    "                  environment's own win\n"
    "  --help          show this text\n"
    "  --version       show the version\n"
    "\n";

constexpr std::string_view kHelpTail =
    "Exit codes: 0 done (or no area selected), 1 out of memory, 2 bad command\n"
    "line, 3 a file could not be opened, read or written (--check: a selected\n"
    "area's directory cannot be listed, or a file the run would write cannot\n"
    "be written; --strict: a warning or a control-file note).\n"
    "\n"
    "Report bugs with the output of 'talvenor --check' as the README says under\n"
    "\"Reporting bugs\".\n";

constexpr std::string_view kVersionTail =
    "Copyright (C) 2026 The Talvenor Developers.\n"
    "License MIT: <https://opensource.org/license/mit>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

void show_banner(Console& console) {
  console.set_colour(kYellow);
  console.write("\r\n          Talvenor 1.0 - QuickBBS File Area Statistics Generator\n\r\n\r");
  console.set_colour(kLightCyan);
}

void show_usage(Console& console) {
  console.set_colour(kLightGreen);
  console.write("\r\nUsage:  Talvenor [-?] [{-F CtlFile}]\n\r\n\r");
  console.write("        Where:\n\r\n\r");
  console.write("        -F CtlFile - Use an alternate control file.\r\n");
  console.write("                     Default file is TALVENOR.CTL.\n\r");
}

// The run's time stamp, as the bulletins show it and in ISO 8601 for the
// census record, from one breakdown. A time the host cannot break down
// falls back to the current time rather than a broken stamp.
struct StampTexts {
  std::string bulletin;
  std::string iso8601;
};

StampTexts stamp_texts(const RunInstant& instant) {
  std::time_t seconds = instant.seconds;
  std::optional<std::tm> local = local_breakdown(seconds);
  if (!local) {
    seconds = current_time();
    local = local_breakdown(seconds);
  }
  std::tm shown = local.value_or(std::tm{});
  return {format_timestamp(shown), iso8601_of_instant(seconds, shown, utc_offset(seconds))};
}

// Reads the DOSBox configuration `host_path` (or the very file the judge
// names) into `config`, `~` in it standing for `home`; the reason when it
// cannot be read.
std::string read_dosbox_config(const std::string& host_path, const InputVerdict& verdict,
                               const std::optional<std::string>& home, DosboxConfig& config) {
  if (!verdict.refusal.ok()) return verdict.refusal.reason();
  InputFile file;
  if (Status opened = verdict.judged ? file.open(*verdict.judged) : file.open(host_path);
      !opened.ok()) {
    return opened.reason();
  }
  constexpr std::size_t kLargest = 16u << 20;  // no configuration file is near this
  std::string text;
  char buffer[65536];
  for (;;) {
    std::optional<std::size_t> n = file.read_some(buffer);
    if (!n) return file.status().reason();
    if (*n == 0) break;
    text.append(buffer, *n);
    if (text.size() > kLargest) {
      return shown_host_path(host_path) + ": larger than a configuration file can be";
    }
  }
  std::string folder = host_path.substr(0, host_path.find_last_of("/\\") + 1);
  // The SET lines of every board's variable: QUICK, RA, PROBOARD. Read as
  // DOSBox on this host reads the file; their values are DOS texts like
  // every other variable's.
  const std::vector<std::string_view> variables = area_file_variables();
  config = parse_dosbox_config(dosbox_text_in_host_form(std::move(text)),
                               folder.empty() ? std::string(".") : folder, home, variables);
  for (auto& entry : config.variables) {
    entry.second.value = dos_text_of_host_text(entry.second.value);
  }
  return {};
}

ExitCode end_with(const Fatal& fatal, RunContext& context) {
  if (fatal.route == Route::kConsole) {
    context.console.notice(fatal.text);
  } else {
    context.standard_output.write(fatal.text);
  }
  if (!fatal.reason.empty()) context.console.warning("Reason: " + shown_text(fatal.reason) + ".");
  return fatal.code;
}

// Under --strict, a warning for every control-file line that --check
// notes, in line order; past the first NotedLines::kKept, one line for the
// rest.
void show_noted_lines(const NotedLines& noted, Console& console) {
  for (std::size_t line : noted.first) {
    console.warning("Warning: control file line " + std::to_string(line) + " is passed over.");
  }
  if (noted.count > noted.first.size()) {
    console.warning("Warning: " + std::to_string(noted.count - noted.first.size()) +
                    " more control file lines are passed over.");
  }
}

// The warnings a run has shown, as --strict counts them: the console's
// "Warning:" lines (each noted control-file line one, also those the last
// line of show_noted_lines stands for) and the notice of the 200-area limit.
std::size_t warnings_of(const Console& console, const NotedLines& noted, const AreaTable& table) {
  std::size_t count = console.warnings_shown() + (table.left_out > 0 ? 1 : 0);
  if (noted.count > noted.first.size()) count += noted.count - noted.first.size() - 1;
  return count;
}

Fatal strict_failure(std::size_t warnings) {
  return Fatal{ExitCode::kFile, Route::kStdout,
               "Strict: " + std::to_string(warnings) + " warnings, no file written.\n", "--strict"};
}

// The census's workers without --jobs: one per processor the process may
// use (see docs/BENCHMARKS.md for why).
unsigned default_workers() { return available_processors(); }

// The figure of "Allocated %luK bytes for buffers.": the working storage
// in thousands of bytes, plus one.
unsigned long allocated_kilobytes(unsigned long bytes) { return bytes / 1000 + 1; }

}  // namespace

ExitCode run(const std::vector<std::string>& args, RunContext& context) {
  Console& console = context.console;
  const ParsedCommandLine command_line = parse_command_line(args);
  const HostOptions& options = command_line.options;
  if (options.help) {
    context.standard_output.write(std::string(kHelpText) + kHostHelpNotes + "\n" +
                                  std::string(kHelpTail));
    return ExitCode::kSuccess;
  }
  if (options.version) {
    context.standard_output.write(std::string("talvenor ") + kVersion + "\n" +
                                  std::string(kVersionTail));
    return ExitCode::kSuccess;
  }
  console.set_quiet(options.quiet);

  console.clear_screen();
  show_banner(console);
  if (std::holds_alternative<ShowUsage>(command_line.dos)) {
    show_usage(console);
    return ExitCode::kSuccess;
  }
  if (const auto* error = std::get_if<CommandLineError>(&command_line.dos)) {
    context.standard_output.write(error->text);
    if (!error->written_as.empty()) {
      console.warning("Not understood: " + error->not_understood + ". Write " + error->written_as +
                      ".");
    } else {
      console.warning(error->not_understood.empty()
                          ? std::string("Try 'talvenor --help'.")
                          : "Not understood: " + shown_text(error->not_understood) +
                                ". Try 'talvenor --help'.");
    }
    return ExitCode::kCommandLine;
  }
  const auto& control = std::get<UseControlFile>(command_line.dos);
  if (control.switched) {
    console.write("\r\nSwitching Control File to " + shown_text(control.name) + ".");
  }

  // Each folder that a case or short-name lookup needs is read once for
  // all the lookups of the run (as root before the switch, and once more as
  // the board's user after it).
  FolderListingsScope listings;

  // Started by root, the run becomes the board's own user before it reads
  // anything, so that the board's files cannot steer what root reads or
  // writes. The DOSBox configuration, where one is named, is judged first
  // and read to learn the drives and QUICK: as root only when its whole
  // way is root's, else as the user its way holds.
  BoardIdentityJudge judge;
  const std::optional<std::string> dosbox_file = chosen_dosbox_file(options.dosbox, context.env);
  auto dosbox_failure = [&](const std::string& reason) {
    return end_with(
        Fatal{ExitCode::kFile, Route::kStdout,
              "Error Opening DOSBox Configuration - " + shown_host_path(*dosbox_file) + ".\n",
              reason},
        context);
  };
  // The switch, once it is made: its notice, or the end of the run.
  auto switched = [&](const BoardIdentity& identity) -> std::optional<ExitCode> {
    if (identity.failed_user) {
      console.warning("Error: cannot run as " + shown_text(*identity.failed_user) + ".");
      if (!identity.failure.ok()) {
        console.warning("Reason: " + shown_text(identity.failure.reason()) + ".");
      }
      return ExitCode::kFile;
    }
    if (identity.notice) console.warning(shown_text(*identity.notice));
    return std::nullopt;
  };
  DosboxConfig dosbox;
  Status dosbox_conflict = judge.see(dosbox_file);
  if (dosbox_file) {
    if (!dosbox_conflict.ok()) return dosbox_failure(dosbox_conflict.reason());
    BoardIdentity identity = judge.decide();
    if (std::optional<ExitCode> ended = switched(identity)) return *ended;
    // `~` is the home of the file's owner in a run started by root, whose
    // own HOME says nothing of the board.
    std::optional<std::string> home =
        judge.started_as_root() ? judge.owner_home(0) : context.env("HOME");
    std::string reason = read_dosbox_config(*dosbox_file, identity.verdicts[0], home, dosbox);
    if (!reason.empty()) return dosbox_failure(reason);
  }
  const EnvLookup env = dosbox_file ? environment_with_dosbox(context.env, dosbox) : context.env;
  // The area file the variables choose; an AREAFILE line may name another.
  const AreaFile chained_area_file = choose_area_file(RunSettings{}, env);
  std::vector<InputVerdict> verdicts(3);
  if (Status conflict = judge.see(map_dos_path(control.name, env)); !conflict.ok()) {
    verdicts[1].refusal = std::move(conflict);
  } else if (conflict = judge.see(map_dos_path(chained_area_file.dos_path, env)); !conflict.ok()) {
    verdicts[2].refusal = std::move(conflict);
  }
  BoardIdentity identity = judge.decide();
  for (std::size_t i = 1; i < verdicts.size(); ++i) {
    if (i < identity.verdicts.size() && verdicts[i].refusal.ok()) {
      verdicts[i] = std::move(identity.verdicts[i]);
    }
  }
  if (std::optional<ExitCode> ended = switched(identity)) return *ended;

  RunSettings settings;
  AreaTally tally;
  console.write("\r\nReading Control File " + shown_text(control.name) + ".\r\n\r\n");
  ControlNotes notes;
  if (StageResult r = load_run_settings(control.name, env, settings, verdicts[1],
                                        options.check ? &notes : nullptr)) {
    return end_with(*r, context);
  }
  verdicts[1] = {};  // the file read is closed again
  // STRICT in the control file does what --strict does.
  const bool strict = options.strict || settings.strict;
  if (strict) show_noted_lines(settings.noted_lines, console);
  if (settings.file_specs.count() == 0) {
    console.warning("Warning: No FILESPECS in the control file; no file is counted.");
  }
  // The file AREAFILE names is judged now that the control file has named
  // it, before it is opened; a root run may take its owner's identity here.
  AreaFile area_file = chained_area_file;
  InputVerdict area_file_verdict = std::move(verdicts[2]);
  if (!settings.area_file.empty()) {
    area_file = choose_area_file(settings, env);
    BoardIdentity late = judge.see_named(map_dos_path(area_file.dos_path, env));
    if (std::optional<ExitCode> ended = switched(late)) return *ended;
    area_file_verdict = late.verdicts.empty() ? InputVerdict{} : std::move(late.verdicts[0]);
  }

  AreaTable table;
  table.entries.reserve(AreaTable::kCapacity);
  console.write("Allocated " +
                std::to_string(allocated_kilobytes(kWorkBufferBytes + kAreaTableBytes)) +
                "K bytes for buffers.\n\r");
  DryRun dry_run(settings);
  RecordVisitor visitor;
  if (options.check) {
    visitor = [&dry_run](std::uint32_t n, const FileAreaRecord& r) { dry_run.see(n, r); };
  }
  DryRunInputs inputs{env,         area_file, std::move(notes), context.utf8, context.env,
                      dosbox_file, dosbox};
  // The drives and QUICK first: when the area file cannot be opened, they
  // say where its path came from.
  if (options.check) DryRun::report_sources(inputs, context.standard_output);
  if (StageResult r =
          read_file_areas(settings, area_file, env, console, table, visitor, area_file_verdict)) {
    return end_with(*r, context);
  }
  area_file_verdict = {};  // the file read is closed again
  if (options.check) {
    bool ready = dry_run.report(table, inputs, context.standard_output);
    if (strict && warnings_of(console, settings.noted_lines, table) > 0) ready = false;
    return ready ? ExitCode::kSuccess : ExitCode::kFile;
  }

  // One pool for the run's every thread: --jobs=N is its size for good;
  // without it, a share may grow it (slow_store.h).
  unsigned workers = options.jobs.value_or(default_workers());
  WorkPool pool(workers, options.jobs ? workers : store_policy::kMostWorkers,
                store_policy::kGrowth);
  SlowStore store;
  // The run's instant is taken before the census, which finds the files
  // modified in the NEWFILES days before it; its warning stands below.
  RunInstant instant = choose_run_instant(context.env("SOURCE_DATE_EPOCH"), current_time());
  // A TZ the host's C library would misread (msvcrt knows only "EST5EDT"
  // forms) gives way to the system's own time zone, never a wrong stamp:
  // before the census, which finds the new files' local dates; its warning
  // stands below.
  std::optional<std::string> unread_tz = context.env("TZ");
  if (unread_tz && host_reads_time_zone(*unread_tz)) unread_tz.reset();
  if (unread_tz) use_system_time_zone();
  std::optional<NewFilesQuery> new_files;
  if (settings.new_files_days) {
    std::int64_t at = static_cast<std::int64_t>(instant.seconds);
    new_files = NewFilesQuery{at - std::int64_t{86400} * *settings.new_files_days, at};
  }
  gather_file_information(table, settings.file_specs, env, console, tally,
                          CensusMeans{&host_storage(), &pool, &store}, new_files);
  if (table.area_count() == 0) {
    console.notice("No File Areas Processed.\r\n");
    // Nothing is written either way; under --strict a mistyped filter
    // that leaves no area is a failure all the same.
    if (strict) {
      std::size_t warnings = warnings_of(console, settings.noted_lines, table);
      if (warnings > 0) return end_with(strict_failure(warnings), context);
    }
    return ExitCode::kSuccess;
  }

  if (unread_tz) {
    console.warning("Warning: TZ=" + shown_text(*unread_tz) +
                    " is not of a form Windows reads (such as EST5EDT); the Windows time zone "
                    "is used.");
  }
  if (instant.epoch_malformed) {
    console.warning("Warning: SOURCE_DATE_EPOCH is not a valid time; the current time is used.");
  }
  // Under --strict a run that showed a warning writes nothing: the old
  // bulletins stay, and the exit code tells cron or the service manager.
  if (strict) {
    std::size_t warnings = warnings_of(console, settings.noted_lines, table);
    if (warnings > 0) return end_with(strict_failure(warnings), context);
  }
  console.write("\r\nBuilding Bulletin Files...");
  StampTexts stamp = stamp_texts(instant);
  BulletinData data{settings, table, tally, stamp.bulletin, stamp.iso8601, area_file};
  data.instant = instant.seconds;
  data.pool = &pool;
  // Both bulletins under one hold of their folder's lock: a second run at
  // once waits for this one. The lock goes with the writer.
  FileWriter writer(context.file_wait);
  // Every file of the set replaceable before the first is replaced: a
  // reader that holds one open leaves the old set, never a mixed one.
  if (StageResult r = bulletin_parts::wait_for_bulletin_files(settings, env, writer)) {
    return end_with(*r, context);
  }
  for (const OutputFile& output : output_files()) {
    if (StageResult r = write_output(output, data, env, writer)) return end_with(*r, context);
  }
  console.write("Done.\r\n");
  return ExitCode::kSuccess;
}

}  // namespace talvenor
