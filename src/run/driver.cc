#include "run/driver.h"

#include "areas/area_reader.h"
#include "bulletin/bulletin.h"
#include "bulletin/timestamp.h"
#include "census/census.h"
#include "control/load_settings.h"
#include "platform/clock.h"
#include "run/command_line.h"

namespace talvenor {

namespace {

// The working storage the figure reports: fifteen text buffers and the
// area table of 200 entries of 135 bytes, as the console has always shown.
constexpr unsigned long kWorkBufferBytes = 6898;
constexpr unsigned long kAreaTableBytes = 200UL * 135UL;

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

// The run's time stamp. A time the host cannot break down falls back to the
// current time rather than a broken stamp.
std::string timestamp_text(const EnvLookup& env) {
  RunInstant instant = choose_run_instant(env("SOURCE_DATE_EPOCH"), current_time());
  std::optional<std::tm> local = local_breakdown(instant.seconds);
  if (!local) local = local_breakdown(current_time());
  return format_timestamp(local.value_or(std::tm{}));
}

ExitCode end_with(const Fatal& fatal, RunContext& context) {
  if (fatal.route == Route::kConsole) {
    context.console.write(fatal.text);
  } else {
    context.standard_output.write(fatal.text);
  }
  return fatal.code;
}

// The figure of "Allocated %luK bytes for buffers.": the working storage
// in thousands of bytes, plus one.
unsigned long allocated_kilobytes(unsigned long bytes) { return bytes / 1000 + 1; }

}  // namespace

ExitCode run(const std::vector<std::string>& args, RunContext& context) {
  Console& console = context.console;
  console.clear_screen();
  const std::string filecfg_path = locate_filecfg(context.env);
  show_banner(console);

  CommandLine command_line = parse_command_line(args);
  if (std::holds_alternative<ShowUsage>(command_line)) {
    show_usage(console);
    return ExitCode::kSuccess;
  }
  if (const auto* error = std::get_if<CommandLineError>(&command_line)) {
    context.standard_output.write(error->text);
    return ExitCode::kCommandLine;
  }
  const auto& control = std::get<UseControlFile>(command_line);
  if (control.switched) console.write("\r\nSwitching Control File to " + control.name + ".");

  RunSettings settings;
  AreaTally tally;
  console.write("\r\nReading Control File " + control.name + ".\r\n\r\n");
  if (StageResult r = load_run_settings(control.name, context.env, settings)) {
    return end_with(*r, context);
  }

  AreaTable table;
  table.entries.reserve(AreaTable::kCapacity);
  console.write("Allocated " +
                std::to_string(allocated_kilobytes(kWorkBufferBytes + kAreaTableBytes)) +
                "K bytes for buffers.\n\r");
  if (StageResult r = read_file_areas(settings, filecfg_path, context.env, console, table)) {
    return end_with(*r, context);
  }
  gather_file_information(table, settings.file_specs, context.env, console, tally);

  if (table.area_count() == 0) {
    console.write("No File Areas Processed.\r\n");
    return ExitCode::kSuccess;
  }
  console.write("\r\nBuilding Bulletin Files...");
  BulletinData data{settings, table, tally, timestamp_text(context.env)};
  // Both bulletins under one lock: a second run at once waits for this one.
  std::unique_ptr<DirectoryLock> lock =
      lock_bulletin_directory(settings.bulletin_path, context.env);
  if (StageResult r = write_plain_bulletin(data, context.env)) return end_with(*r, context);
  if (StageResult r = write_ansi_bulletin(data, context.env)) return end_with(*r, context);
  console.write("Done.\r\n");
  return ExitCode::kSuccess;
}

}  // namespace talvenor
