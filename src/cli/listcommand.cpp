#include "cli/listcommand.h"

#include <map>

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
  ListPrinter(const ListSources& sources, std::FILE* out) : sources_(sources), out_(out) {
    const uint32_t mask = sources.letters.LogicalDrives();
    for (int i = 0; i < 26; ++i) {
      if (((mask >> i) & 1u) == 0) continue;
      const std::string letter(1, static_cast<char>('A' + i));
      const std::string node = sources.letters.DeviceNode("\\\\.\\" + letter + ":");
      if (!node.empty()) rootOfNode_.emplace(node, letter + ":\\");
    }
  }

  void Heading(const std::string& text) { std::fprintf(out_, "%s:\n", text.c_str()); }

  void Entry(const char* indent, const DriveListEntry& entry) {
    const std::string node = Node(entry.Record.get());
    std::string line = indent + entry.Caption + "\t" + node;
    auto root = rootOfNode_.find(node);
    if (root != rootOfNode_.end()) {
      const std::string mountPoint = sources_.letters.MountPoint(root->second);
      if (!mountPoint.empty()) line += "\t" + mountPoint;
    }
    std::fprintf(out_, "%s\n", line.c_str());
  }

 private:
  // The node of a record: its device path's, or for a partition the node
  // of its partition number on the drive's node.
  std::string Node(const TBigRededInformation* record) {
    if (record == nullptr) return {};
    const std::string node = sources_.letters.DeviceNode(record->DevicePath);
    if (record->Kind != dkPartition || node.empty()) return node;
    const int index = record->PartitionIndex;
    if (index < 0 || index >= MaxLayoutEntries) return {};
    const auto number = static_cast<int>(record->Layout.PartitionEntry[index].PartitionNumber);
    return sources_.partitionNode(node, number);
  }

  const ListSources& sources_;
  std::FILE* out_;
  std::map<std::string, std::string> rootOfNode_;
};

}  // namespace

int PrintDriveLists(const ListSources& sources, const ListTexts& texts, std::FILE* out,
                    std::FILE* err) {
  PrintingListHost host(err);
  const TCloneSource noClone;
  const InventoryContext context{sources.storage, sources.letters, sources.wmi, host,
                                 noClone,         texts.inventory};
  DriveList drives;
  FillPhysicalRededList(context, drives);
  ListPrinter printer(sources, out);
  printer.Heading(texts.physicalHeading);
  for (int i = 0; i < drives.Count(); ++i) {
    printer.Entry(kDriveIndent, drives.At(i));
    DriveList partitions;
    drives.SetSelected(i);
    FillPartitionList(context, drives, partitions);
    for (int p = 0; p < partitions.Count(); ++p) printer.Entry(kPartitionIndent, partitions.At(p));
  }
  DriveList logical;
  FillLogicalRededList(context, logical);
  printer.Heading(texts.logicalHeading);
  for (int i = 0; i < logical.Count(); ++i) printer.Entry(kDriveIndent, logical.At(i));
  return std::ferror(out) != 0 ? ExitFailed : ExitDone;
}

int RunListCommand(CliEnvironment& env) {
  linuxp::LinuxDriveLetters letters;
  linuxp::LinuxWmi wmi;
  const ListSources sources{env.storage, letters, wmi,
                            [&letters](const std::string& disk, int number) {
                              return letters.PartitionNode(disk, number);
                            }};
  const auto pageCaption = [&env](const char* page) {
    return WindowText(env.catalogue, env.languages, "TKVTMainForm", page, "Caption");
  };
  const ListTexts texts{pageCaption("CI_PhysDrivesTntTabSheet"),
                        pageCaption("CI_LogicalDrivesTabSheet"),
                        {env.strings.strSVISTA, env.strings.strSVISTATitle}};
  return PrintDriveLists(sources, texts, env.streams.out, env.streams.err);
}

}  // namespace kvt::cli
