/*
 * Prints the drive lists of kvtimg list as text. PrintDriveLists fills the physical list, then
 * each drive's partition list, then the logical list, all through one InventoryContext and one
 * VolumeSnapshot. ListPrinter turns each entry into a tab-separated line. PrintingListHost stands
 * in for the window host the fills expect. RunListCommand gathers the Linux sources, reads the
 * mount table once and takes the headings from the main window's page captions.
 */
#include "cli/listcommand.h"

#include "cli/cliapp.h"
#include "disk/drivelist.h"
#include "platform/linux/drives_linux.h"
#include "platform/linux/wmi_linux.h"
#include "strings/catalogue.h"

namespace kvt::cli {

namespace {

constexpr const char* kDriveIndent = "  ";
constexpr const char* kPartitionIndent = "      ";

// A fill needs no window: nothing to pump, and its box becomes a line on
// standard error.
class PrintingListHost final : public IListHost {
 public:
  explicit PrintingListHost(std::FILE* err) : err_(err) {}
  void PumpEvents() override {}
  void ShowInformation(const std::string& title, const std::string& text) override {
    std::fprintf(err_, "kvtimg: %s: %s\n", title.c_str(), text.c_str());
  }

 private:
  std::FILE* err_;
};

class ListPrinter {
 public:
  ListPrinter(const ListSources& sources, std::FILE* out) : sources_(sources), out_(out) {}

  void Heading(const std::string& text) { std::fprintf(out_, "%s:\n", text.c_str()); }

  // The node is the one the fill probed, never looked up again: a device
  // attached since cannot slip into the line.
  void Entry(const char* indent, const DriveListEntry& entry) {
    // An entry without a record prints an empty node and no mount point.
    const std::string node = entry.Record ? entry.Record->DeviceNode : std::string();
    std::string line = indent + entry.Caption + "\t" + node;
    if (!node.empty()) {
      const std::string mountPoint = sources_.mountPoint(node);
      if (!mountPoint.empty()) line += "\t" + mountPoint;
    }
    std::fprintf(out_, "%s\n", line.c_str());
  }

 private:
  const ListSources& sources_;
  std::FILE* out_;
};

}  // namespace

int PrintDriveLists(const ListSources& sources, const ListTexts& texts, std::FILE* out,
                    std::FILE* err) {
  PrintingListHost host(err);
  const TCloneSource noClone;
  const InventoryContext context{sources.storage, sources.letters, sources.wmi, host,
                                 noClone,         texts.inventory};
  VolumeSnapshot volumes(sources.storage, sources.letters);
  DriveList drives;
  FillPhysicalRededList(context, volumes, drives);
  ListPrinter printer(sources, out);
  printer.Heading(texts.physicalHeading);
  // Each drive is selected before its partition list is filled, so the partitions printed below
  // drive i come from a fill made with i selected.
  for (int i = 0; i < drives.Count(); ++i) {
    printer.Entry(kDriveIndent, drives.At(i));
    DriveList partitions;
    drives.SetSelected(i);
    FillPartitionList(context, volumes, drives, partitions);
    for (int p = 0; p < partitions.Count(); ++p) printer.Entry(kPartitionIndent, partitions.At(p));
  }
  DriveList logical;
  FillLogicalRededList(context, volumes, logical);
  printer.Heading(texts.logicalHeading);
  for (int i = 0; i < logical.Count(); ++i) printer.Entry(kDriveIndent, logical.At(i));
  // The error flag of out catches a failed write anywhere in the listing and turns it into
  // ExitFailed.
  return std::ferror(out) != 0 ? ExitFailed : ExitDone;
}

int RunListCommand(CliEnvironment& env) {
  linuxp::LinuxDriveLetters letters;
  linuxp::LinuxWmi wmi;
  // One listing reads the mount table once.
  const std::vector<linuxp::MountEntry> mounts = letters.Mounts();
  // The lambda holds mounts by reference; it is used only within this call, while mounts lives.
  const ListSources sources{env.storage, letters, wmi, [&mounts](const std::string& node) {
                              return linuxp::LinuxDriveLetters::NodeMountPoint(mounts, node);
                            }};
  const auto pageCaption = [&env](const char* page) {
    return WindowText(env.catalogue, env.languages, "TKVTMainForm", page, "Caption");
  };
  // The headings reuse the main window's tab captions, so they read as the windows do in the
  // active language.
  const ListTexts texts{pageCaption("CI_PhysDrivesTntTabSheet"),
                        pageCaption("CI_LogicalDrivesTabSheet"),
                        {env.strings.strSVISTA, env.strings.strSVISTATitle}};
  return PrintDriveLists(sources, texts, env.streams.out, env.streams.err);
}

}  // namespace kvt::cli
