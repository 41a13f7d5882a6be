/*
 * Turns the bytes of a HID report descriptor into capability lists, collection nodes and report
 * lengths. Run reads one item at a time and Handle applies it: global items change a state that
 * lasts, local items collect usages for the next main item, and main items claim bits in a report
 * and turn the state into capabilities. Finish then derives lengths and counts from what was
 * gathered. The first handler to find a problem sets error_, which ends the loop and makes the
 * result a message without data.
 */
#include "hid/report_descriptor_parser.h"

#include <map>
#include <vector>

namespace hid {
namespace {

// Bounds on what a descriptor can make the parser store. Those on capabilities and collections
// also keep their counts and indices within the 16-bit fields of HidCaps and the nodes.
constexpr size_t kMaxDescriptorSize = 65536;
constexpr size_t kMaxGlobalStackDepth = 16;
constexpr size_t kMaxCollectionDepth = 32;
constexpr size_t kMaxUsagesPerItem = 1024;
constexpr size_t kMaxCapsPerKind = 4096;
constexpr size_t kMaxCollections = 4096;
constexpr uint32_t kMaxReportSize = 256;     // bits of one field
constexpr uint32_t kMaxReportBytes = 65534;  // payload of one report; the length is 16-bit

// Item tags (prefix byte with the size bits masked off).
enum : uint8_t {
  kInput = 0x80,
  kOutput = 0x90,
  kFeature = 0xB0,
  kCollection = 0xA0,
  kEndCollection = 0xC0,
  kUsagePage = 0x04,
  kLogicalMin = 0x14,
  kLogicalMax = 0x24,
  kPhysicalMin = 0x34,
  kPhysicalMax = 0x44,
  kUnitExponent = 0x54,
  kUnit = 0x64,
  kReportSize = 0x74,
  kReportId = 0x84,
  kReportCount = 0x94,
  kPush = 0xA4,
  kPop = 0xB4,
  kUsage = 0x08,
  kUsageMin = 0x18,
  kUsageMax = 0x28,
};

// State that stays in force from one main item to the next. Push and Pop copy it whole, so a Pop
// also brings back the earlier report ID.
struct GlobalState {
  uint16_t usage_page = 0;
  int32_t logical_min = 0, logical_max = 0, physical_min = 0, physical_max = 0;
  uint32_t unit_exponent = 0, unit = 0;
  uint32_t report_size = 0, report_count = 0;
  uint8_t report_id = 0;
};

// State for one main or collection item, reset once that item is handled. The optionals keep a
// usage limit of 0 apart from one that was not given.
struct LocalState {
  std::vector<uint32_t> usages;  // page in the high half when given with 4 bytes, else 0
  std::optional<uint32_t> usage_min, usage_max;
};

// `data` is zero-extended from `size` bytes; the size is kept because the sign and the meaning of
// a usage depend on it.
struct Item {
  uint8_t tag = 0;
  uint32_t data = 0;
  uint8_t size = 0;
};

// Good for one parse, because Run moves the collected data out of the object.
class Parser {
 public:
  explicit Parser(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  DescriptorParseResult Run() {
    DescriptorParseResult result;
    if (bytes_.size() > kMaxDescriptorSize) return Fail("descriptor too long");
    size_t pos = 0;
    while (pos < bytes_.size() && error_.empty()) {
      Item item;
      if (!NextItem(pos, item)) break;
      Handle(item);
    }
    // These checks run only without an earlier error, so the message names the first problem. An
    // empty descriptor ends up as "no collection".
    if (error_.empty() && !collection_stack_.empty()) error_ = "collection not closed";
    if (error_.empty() && out_.link_collections.empty()) error_ = "no collection";
    if (!error_.empty()) return Fail(error_);
    Finish();
    result.data = std::move(out_);
    return result;
  }

 private:
  static DescriptorParseResult Fail(std::string why) {
    DescriptorParseResult result;
    result.error = "malformed report descriptor: " + why;
    return result;
  }

  // Reads one item at `pos`; long items are skipped whole. False at the end or on an error.
  bool NextItem(size_t& pos, Item& item) {
    const uint8_t prefix = bytes_[pos];
    // Tested before the size bits are decoded, since 0xFE would otherwise pass for a short item
    // with two data bytes. A long item with 3 data bytes advances `pos` by 6. Its tag 0xFE cannot
    // match a short item, whose two low bits are masked off.
    if (prefix == 0xFE) {  // long item: size, tag, data
      if (pos + 3 > bytes_.size()) {
        error_ = "truncated long item";
        return false;
      }
      const size_t data_size = bytes_[pos + 1];
      if (pos + 3 + data_size > bytes_.size()) {
        error_ = "truncated long item";
        return false;
      }
      pos += 3 + data_size;
      item.tag = 0xFE;
      return true;
    }
    // Size code 3 means four bytes, not three. The bytes 26 FF 00 thus have tag 0x24, a logical
    // maximum, and the little-endian value 0x00FF = 255.
    static constexpr uint8_t kSizes[4] = {0, 1, 2, 4};
    item.size = kSizes[prefix & 0x03];
    item.tag = static_cast<uint8_t>(prefix & 0xFC);
    if (pos + 1 + item.size > bytes_.size()) {
      error_ = "truncated item";
      return false;
    }
    item.data = 0;
    for (uint8_t i = 0; i < item.size; ++i) item.data |= uint32_t{bytes_[pos + 1 + i]} << (8 * i);
    pos += 1 + item.size;
    return true;
  }

  // Extends the sign from the width the item was written with: a single byte FF is -1, while FF 00
  // in two bytes is 255. An item without data is 0.
  static int32_t Signed(const Item& item) {
    switch (item.size) {
      case 1:
        return static_cast<int8_t>(item.data);
      case 2:
        return static_cast<int16_t>(item.data);
      case 4:
        return static_cast<int32_t>(item.data);
      default:
        return 0;
    }
  }

  // Global and local items are only recorded here; they take effect when a later main or
  // collection item reads them.
  void Handle(const Item& item) {
    switch (item.tag) {
      case kInput:
        MainItem(ReportKind::kInput, item);
        break;
      case kOutput:
        MainItem(ReportKind::kOutput, item);
        break;
      case kFeature:
        MainItem(ReportKind::kFeature, item);
        break;
      case kCollection:
        OpenCollection(item);
        break;
      case kEndCollection:
        CloseCollection();
        break;
      case kUsagePage:
        global_.usage_page = static_cast<uint16_t>(item.data);
        break;
      case kLogicalMin:
        global_.logical_min = Signed(item);
        break;
      case kLogicalMax:
        global_.logical_max = Signed(item);
        break;
      case kPhysicalMin:
        global_.physical_min = Signed(item);
        break;
      case kPhysicalMax:
        global_.physical_max = Signed(item);
        break;
      case kUnitExponent:
        global_.unit_exponent = item.data;
        break;
      case kUnit:
        global_.unit = item.data;
        break;
      case kReportSize:
        global_.report_size = item.data;
        break;
      case kReportCount:
        global_.report_count = item.data;
        break;
      case kReportId:
        SetReportId(item.data);
        break;
      case kPush:
        Push();
        break;
      case kPop:
        Pop();
        break;
      case kUsage:
        AddUsage(item);
        break;
      case kUsageMin:
        local_.usage_min = ExtendedUsage(item);
        break;
      case kUsageMax:
        local_.usage_max = ExtendedUsage(item);
        break;
      default:
        break;  // designators, strings, delimiters, reserved and long items carry nothing we use
    }
  }

  // A 4-byte usage carries its own page: 0x00090001 is usage 1 on page 9. Shorter ones leave the
  // high half 0 for PageOf to fill in.
  static uint32_t ExtendedUsage(const Item& item) {
    return item.size == 4 ? item.data : (item.data & 0xFFFF);
  }

  void AddUsage(const Item& item) {
    if (local_.usages.size() >= kMaxUsagesPerItem) {
      error_ = "too many usages";
      return;
    }
    local_.usages.push_back(ExtendedUsage(item));
  }

  // Refusing 0 keeps that key in report_bits_ for fields declared before any report ID. The flag
  // makes the usage calls compare byte 0 of a report with the capability's ID.
  void SetReportId(uint32_t id) {
    if (id == 0 || id > 0xFF) {
      error_ = "invalid report ID";
      return;
    }
    global_.report_id = static_cast<uint8_t>(id);
    out_.uses_report_ids = true;
  }

  void Push() {
    if (global_stack_.size() >= kMaxGlobalStackDepth) {
      error_ = "push stack too deep";
      return;
    }
    global_stack_.push_back(global_);
  }

  void Pop() {
    if (global_stack_.empty()) {
      error_ = "pop without push";
      return;
    }
    global_ = global_stack_.back();
    global_stack_.pop_back();
  }

  // Usages without a page of their own get the page in force when the main or collection item
  // arrives, not the one in force when the usage was read.
  uint16_t PageOf(uint32_t usage) const {
    return (usage >> 16) != 0 ? static_cast<uint16_t>(usage >> 16) : global_.usage_page;
  }

  // Appends a node and makes it the innermost open collection. A node is known by its index in
  // opening order: a collection opened inside the first one gets index 1 and parent 0. An
  // outermost collection also has parent 0, by default.
  void OpenCollection(const Item& item) {
    if (collection_stack_.size() >= kMaxCollectionDepth ||
        out_.link_collections.size() >= kMaxCollections) {
      error_ = "too many collections";
      return;
    }
    HidLinkCollectionNode node;
    const uint32_t usage =
        !local_.usages.empty() ? local_.usages.front() : local_.usage_min.value_or(0);
    node.usage = static_cast<uint16_t>(usage);
    node.usage_page = PageOf(usage);
    node.collection_type = static_cast<uint8_t>(item.data);
    if (!collection_stack_.empty()) {
      node.parent = collection_stack_.back();
      ++out_.link_collections[node.parent].number_of_children;
    }
    // The first collection supplies the usage of the whole device; this has to be tested before
    // the node is appended.
    if (out_.link_collections.empty()) {
      out_.caps.usage = node.usage;
      out_.caps.usage_page = node.usage_page;
    }
    // The size before the append is the index the new node will get.
    collection_stack_.push_back(static_cast<uint16_t>(out_.link_collections.size()));
    out_.link_collections.push_back(node);
    local_ = LocalState{};
  }

  void CloseCollection() {
    if (collection_stack_.empty()) {
      error_ = "end collection without collection";
      return;
    }
    // Only the nesting ends here; the node stays in the result.
    collection_stack_.pop_back();
    local_ = LocalState{};
  }

  // Reserves the item's bits in its report and makes capabilities unless the item is constant.
  // Such padding still moves the following fields: after three 1-bit buttons and 5 constant bits,
  // the next field starts at bit 8.
  void MainItem(ReportKind kind, const Item& item) {
    const uint32_t size = global_.report_size;
    const uint32_t count = global_.report_count;
    // Must come before the multiplication; 256 * 65535 fits easily in 32 bits, but unchecked
    // factors could wrap around and slip past the length test.
    if (size > kMaxReportSize || count > 0xFFFF) {
      error_ = "report field too large";
      return;
    }
    // Each kind and report ID has its own running position, so a descriptor may switch between
    // reports and return. The first access creates the entry at 0, so even an item with no fields
    // makes the report exist.
    uint32_t& bits = report_bits_[KindIndex(kind)][global_.report_id];
    const uint32_t item_bits = size * count;
    if (bits + item_bits > kMaxReportBytes * 8) {
      error_ = "report too long";
      return;
    }
    const uint32_t first_bit = bits;
    bits += item_bits;
    const bool constant = (item.data & 0x01) != 0;
    if (!constant) AddCaps(kind, item, first_bit);
    local_ = LocalState{};
  }

  // Fills in what all capabilities of one main item share. The narrowing casts rely on the limits
  // MainItem has already checked, and the link fields describe the innermost open collection.
  HidCapsCommon CommonFor(const Item& item, uint32_t bit_offset) const {
    HidCapsCommon caps;
    caps.usage_page = global_.usage_page;
    caps.report_id = global_.report_id;
    caps.bit_field = static_cast<uint16_t>(item.data);
    caps.is_absolute = (item.data & 0x04) == 0;
    caps.bit_offset = bit_offset;
    caps.bit_size = static_cast<uint16_t>(global_.report_size);
    caps.report_count = static_cast<uint16_t>(global_.report_count);
    if (!collection_stack_.empty()) {
      caps.link_collection = collection_stack_.back();
      caps.link_usage = out_.link_collections[caps.link_collection].usage;
      caps.link_usage_page = out_.link_collections[caps.link_collection].usage_page;
    }
    return caps;
  }

  // One capability per usage of the item, or one for its usage range; for variable items with
  // several usages the last usage takes the remaining fields.
  void AddCaps(ReportKind kind, const Item& item, uint32_t first_bit) {
    const bool variable = (item.data & 0x02) != 0;
    // Array items count as buttons whatever their field width, variable items only when a field is
    // one bit wide.
    const bool button = !variable || global_.report_size == 1;
    std::vector<HidCapsCommon> made;
    if (local_.usages.empty()) {
      HidCapsCommon caps = CommonFor(item, first_bit);
      // A missing minimum counts as 0 and a missing maximum as the minimum. With neither, the
      // result is a single usage 0 and not a range.
      const uint32_t low = local_.usage_min.value_or(0);
      const uint32_t high = local_.usage_max.value_or(low);
      caps.usage_page = PageOf(low);
      caps.usage = static_cast<uint16_t>(low);
      caps.usage_max = static_cast<uint16_t>(high);
      caps.is_range = local_.usage_min.has_value() || local_.usage_max.has_value();
      if (caps.usage_max < caps.usage) {
        error_ = "usage maximum below minimum";
        return;
      }
      made.push_back(caps);
    } else {
      const size_t fields = variable ? global_.report_count : local_.usages.size();
      // Surplus usages of a variable item are dropped, but at least one capability is made even
      // for a count of 0.
      const size_t n = std::min(local_.usages.size(), std::max<size_t>(fields, 1));
      for (size_t i = 0; i < n; ++i) {
        const bool last = i + 1 == n;
        // For a variable item with usages A and B and four 8-bit fields, A gets one field at the
        // first bit and B the other three, 8 bits further on. In an array every usage keeps the
        // same offset and the full count, since any field may report any of them.
        HidCapsCommon caps =
            CommonFor(item, variable ? first_bit + static_cast<uint32_t>(i) * global_.report_size
                                     : first_bit);
        caps.usage_page = PageOf(local_.usages[i]);
        caps.usage = caps.usage_max = static_cast<uint16_t>(local_.usages[i]);
        if (variable) {
          caps.report_count = static_cast<uint16_t>(last ? global_.report_count - i : 1);
        }
        made.push_back(caps);
      }
    }
    for (HidCapsCommon& caps : made) {
      if (!AssignDataIndices(kind, caps)) return;
      if (button) {
        AddButton(kind, caps);
      } else {
        AddValue(kind, caps);
      }
    }
  }

  // Hands out consecutive indices that buttons and values of a kind share, one per usage. If the
  // next free index is 2, a range of 8 usages gets 2 to 9 and 10 becomes the next. The counter
  // lives in the result, where it ends up as the total.
  bool AssignDataIndices(ReportKind kind, HidCapsCommon& caps) {
    uint16_t& next = out_.caps.number_data_indices[KindIndex(kind)];
    const uint32_t span = caps.is_range ? uint32_t{caps.usage_max} - caps.usage + 1 : 1;
    if (next + span > 0xFFFF) {
      error_ = "too many data indices";
      return false;
    }
    caps.data_index = next;
    caps.data_index_max = static_cast<uint16_t>(next + span - 1);
    next = static_cast<uint16_t>(next + span);
    return true;
  }

  void AddButton(ReportKind kind, const HidCapsCommon& common) {
    auto& list = out_.button_caps[KindIndex(kind)];
    if (list.size() >= kMaxCapsPerKind) {
      error_ = "too many capabilities";
      return;
    }
    HidButtonCaps caps;
    static_cast<HidCapsCommon&>(caps) = common;
    list.push_back(caps);
  }

  // Reads the limits and units from the global state as it stands at this main item; later changes
  // do not reach capabilities already made.
  void AddValue(ReportKind kind, const HidCapsCommon& common) {
    auto& list = out_.value_caps[KindIndex(kind)];
    if (list.size() >= kMaxCapsPerKind) {
      error_ = "too many capabilities";
      return;
    }
    HidValueCaps caps;
    static_cast<HidCapsCommon&>(caps) = common;
    caps.has_null = (common.bit_field & 0x40) != 0;
    caps.logical_min = global_.logical_min;
    caps.logical_max = global_.logical_max;
    caps.physical_min = global_.physical_min;
    caps.physical_max = global_.physical_max;
    caps.units = global_.unit;
    caps.units_exp = global_.unit_exponent;
    list.push_back(caps);
  }

  // Report lengths (the longest report of each kind, with its report-ID byte) and counts.
  void Finish() {
    for (size_t kind = 0; kind < kReportKindCount; ++kind) {
      uint32_t longest = 0;
      for (const auto& [id, bits] : report_bits_[kind]) longest = std::max(longest, (bits + 7) / 8);
      // The extra byte is the report ID, counted even when the descriptor uses none. Reports of 12
      // and 30 bits need 2 and 4 bytes, so the length is 5. A kind without main items has length
      // 0.
      out_.caps.report_byte_length[kind] =
          report_bits_[kind].empty() ? 0 : static_cast<uint16_t>(longest + 1);
      out_.caps.number_button_caps[kind] = static_cast<uint16_t>(out_.button_caps[kind].size());
      out_.caps.number_value_caps[kind] = static_cast<uint16_t>(out_.value_caps[kind].size());
    }
    out_.caps.number_link_collection_nodes = static_cast<uint16_t>(out_.link_collections.size());
  }

  // A view of the caller's bytes, which must stay valid until Run returns.
  std::span<const uint8_t> bytes_;
  // Empty as long as parsing may go on.
  std::string error_;
  GlobalState global_;
  std::vector<GlobalState> global_stack_;
  LocalState local_;
  // Indices into out_.link_collections, innermost last; they stay valid when that vector grows.
  std::vector<uint16_t> collection_stack_;
  // Bits used so far, per report kind and then per report ID.
  std::array<std::map<uint8_t, uint32_t>, kReportKindCount> report_bits_;
  HidPreparsedData out_;
};

}  // namespace

DescriptorParseResult ParseReportDescriptor(std::span<const uint8_t> descriptor) {
  return Parser(descriptor).Run();
}

}  // namespace hid
