#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "devsim/iic_bus.h"
#include "platform/guid.h"
#include "platform/video_backend.h"

namespace devsim {

// The extension unit a simulated vendor capture chip carries.
enum class XuUnitKind { kNative, k2595, kBlock };

// Property set GUID of each unit kind, and of a foreign unit the host does not know.
platform::Guid XuUnitGuid(XuUnitKind kind);
platform::Guid ForeignXuGuid();

// Address of the I2C device on the chip's bus (a 256-byte register memory).
constexpr uint8_t kXuI2cDeviceAddress = 0x90;
// Node id on which the 2595 unit answers its memory protocol.
constexpr uint32_t kXu2595MemoryNode = 3;
// Register of the native unit that reports a refused legacy I2C transfer in bit 4.
constexpr uint16_t kXuI2cStatusRegister = 5;
// First register of the block unit's register numbers (register 0x12 is 0x0112).
constexpr uint16_t kXuBlockRegisterBase = 0x0100;

struct XuVideoConfig {
  XuUnitKind unit = XuUnitKind::kNative;
  // Native unit: the command generations its firmware answers.
  bool xdata_ex = true;  // XU_XDATA_EX_READ/WRITE
  bool xdata = true;     // XU_XDATA_READ/WRITE
  bool i2c_ex = true;    // XU_I2C_READ_EX/WRITE_EX
  // Register 0x0000 (the chip-generation probe reads it; 0xBx is the newer generation).
  uint8_t chip_id = 0xA1;
  // 2595 memory protocol: the address form the chip reports (1, 2, or 0 for none).
  uint8_t memory_address_form = 1;
  // Topology: other nodes first, then `foreign_units_before` extension units of another set,
  // then the unit. With the defaults the unit is node 3.
  uint32_t other_nodes_before = 3;
  uint32_t foreign_units_before = 0;
};

enum class XuOp { kGet, kSet, kSupport, kAny };

// One request as the device saw it: for sets the bytes sent, for gets the bytes answered.
struct XuExchange {
  platform::Guid set;
  uint32_t selector = 0;
  XuOp op = XuOp::kGet;
  uint32_t node_id = 0;
  std::vector<uint8_t> bytes;
  platform::Status result;
};

// Native custom commands: `request` is the 32 bytes of the set; a read fills `reply` (32 bytes,
// its byte 0 a status). Returns false to refuse the command.
using XuCustomHandler =
    std::function<bool(bool write, std::span<const uint8_t> request, std::span<uint8_t> reply)>;

// Block-unit commands, for a variant model that answers them itself: `command` is the request's
// command byte, `first` the first register (kXuBlockRegisterBase + the register number) and
// `bytes` the request's count of bytes, to fill (read) or to store (write). Returns false to
// refuse the command.
using XuBlockHandler =
    std::function<bool(bool write, uint8_t command, uint16_t first, std::span<uint8_t> bytes)>;

// The vendor chip's video side: a capture filter whose topology holds the chip's extension
// unit. Backed by a 64 KiB register file, the 2595 register spaces and memory, and an I2C bus
// with a register memory at 0x90. Every call is kept in an exchange log; faults refuse chosen
// transfers. Thread-safe.
class XuVideoDevice final : public platform::CaptureFilter {
 public:
  explicit XuVideoDevice(XuVideoConfig config = {});
  ~XuVideoDevice() override;

  std::vector<platform::TopologyNode> Topology() override;
  platform::Status ProbeUnit(uint32_t node, const platform::Guid& unit) override;
  platform::Status QueryXu(const platform::XuControl& control, platform::XuRequest request,
                           std::span<uint8_t> data) override;

  // The same transfer as a UVC class request (GET_CUR/SET_CUR) on unit `unit_id` of the USB
  // descriptors (XuVideoUsbDescriptors). Returns 0 or a negative errno-style code.
  int UvcQuery(uint8_t unit_id, uint8_t selector, bool set, std::span<uint8_t> data);
  // GET_LEN of a control: its current length (0 when the unit has no such control).
  uint16_t UvcControlLength(uint8_t unit_id, uint8_t selector);

  const XuVideoConfig& config() const { return config_; }
  uint32_t UnitNodeIndex() const;
  uint8_t UnitId() const;

  // Native and block registers (byte-wide, 16-bit addresses).
  uint8_t Register(uint16_t address) const;
  void SetRegister(uint16_t address, uint8_t value);
  // 2595 registers: space 0 or 1, 16-bit values.
  uint16_t Register2595(int space, uint16_t address) const;
  void SetRegister2595(int space, uint16_t address, uint16_t value);
  // Answer of the 2595 command 0xF0 for each argument byte.
  void SetF0Answer(uint8_t argument, uint16_t value);
  // 2595 memory and its control registers (0xBF76, 0x109, 0x107 guard the writes).
  uint8_t Memory(uint16_t address) const;
  void SetMemory(uint16_t address, uint8_t value);
  uint8_t ControlRegister(uint16_t reg) const;
  void SetControlRegister(uint16_t reg, uint8_t value);
  // The native unit's length control.
  uint8_t LengthControl() const;

  // Devices on the chip's I2C bus; 0x90 is attached at construction.
  IicBus& bus() { return bus_; }
  // Replaces the native custom-command model (default: {address low, address high, value}
  // register access, the value in reply byte 1).
  void SetCustomHandler(XuCustomHandler handler);
  // Hands the block unit's read and write commands to `handler` instead of the register file
  // (null restores the register file).
  void SetBlockHandler(XuBlockHandler handler);

  // Refuses `count` transfers of `selector` with operation `op` (kAny: any get or set), after
  // letting the next `skip` such transfers pass.
  void FailTransfers(uint32_t selector, XuOp op, int count, int skip = 0);
  std::vector<XuExchange> Exchanges() const;
  void ClearExchanges();
  // Whether transfers are kept for Exchanges() (on at first).
  void SetRecording(bool on);

 private:
  struct NativeState;
  struct Chip2595State;
  struct BlockState;

  platform::Status Transfer(uint32_t node_index, const platform::Guid& set, uint32_t selector,
                            XuOp op, std::span<uint8_t> data);
  bool ConsumeFault(uint32_t selector, XuOp op);
  void Record(const platform::Guid& set, uint32_t selector, XuOp op, uint32_t node_id,
              std::span<const uint8_t> data, platform::Status result);
  bool NativeTransfer(uint32_t selector, bool set, std::span<uint8_t> data);
  bool NativeI2cTransfer(uint32_t selector, bool set, std::span<uint8_t> data);
  bool Unit2595Transfer(uint32_t node_index, uint32_t selector, bool set, std::span<uint8_t> data);
  bool Command2595(std::span<const uint8_t> block);
  bool Memory2595Data(bool set, std::span<uint8_t> data);
  bool Memory2595Control(bool set, std::span<uint8_t> data);
  bool BlockTransfer(uint32_t selector, bool set, std::span<uint8_t> data);
  uint16_t ControlLengthLocked(uint32_t selector) const;
  platform::Status ControlQueryLocked(const platform::XuControl& control,
                                      platform::XuRequest request, std::span<uint8_t> data);
  bool I2cRead(uint8_t slave, std::span<const uint8_t> address, std::span<uint8_t> out);
  bool I2cWrite(uint8_t slave, std::span<const uint8_t> bytes);

  XuVideoConfig config_;
  mutable std::mutex mutex_;
  std::vector<uint8_t> registers_;
  std::array<std::map<uint16_t, uint16_t>, 2> registers_2595_;
  std::map<uint8_t, uint16_t> f0_answers_;
  std::vector<uint8_t> memory_;
  std::map<uint16_t, uint8_t> control_registers_;
  IicBus bus_;
  XuCustomHandler custom_handler_;
  XuBlockHandler block_handler_;
  std::unique_ptr<NativeState> native_;
  std::unique_ptr<Chip2595State> chip2595_;
  std::unique_ptr<BlockState> block_;
  struct Fault {
    uint32_t selector;
    XuOp op;
    int remaining;
    int skip;
  };
  std::vector<Fault> faults_;
  std::vector<XuExchange> exchanges_;
  bool recording_ = true;
};

// A 256-byte register memory on the I2C bus with `address_bytes` (1 or 2) address bytes: a
// write's address bytes set the pointer (the last one counts), the rest are stored from it on;
// a read sets the pointer from the last address byte and reads on.
class SimI2cMemory final : public IicDevice {
 public:
  explicit SimI2cMemory(size_t address_bytes = 1) : address_bytes_(address_bytes) {}
  bool Write(const uint8_t* data, size_t n) override;
  bool Read(const uint8_t* address, size_t n, uint8_t* out, size_t c) override;
  uint8_t At(uint8_t offset) const;
  void Set(uint8_t offset, uint8_t value);

 private:
  const size_t address_bytes_;
  mutable std::mutex mutex_;
  std::array<uint8_t, 256> bytes_{};
  uint8_t pointer_ = 0;
};

// The raw USB descriptors (device descriptor, then the configuration with its interface
// association, VideoControl interface and units, and a VideoStreaming interface) of a capture
// device built on `config`, as the kernel shows them in sysfs `descriptors`. The extension
// units get ids from 4 on in topology order; the VideoControl interface is number 0.
std::vector<uint8_t> XuVideoUsbDescriptors(const XuVideoConfig& config, uint16_t vendor_id,
                                           uint16_t product_id);

}  // namespace devsim
