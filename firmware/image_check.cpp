/*
 * Decides whether a loaded image can be used, working only from the slot's load_error and length.
 * Load errors come first, then emptiness, then the limits of the image kind, and the first problem
 * found is returned.
 */
#include "firmware/image_check.h"

#include <cerrno>

#include "firmware/flash_area.h"

namespace firmware {
namespace {

// OpenFirmwareFile gives EISDIR and EINVAL for what is not a regular file, and LoadFirmwareFile
// gives EFBIG; others, such as ENOENT or EIO, share the default.
ProblemKind LoadErrorKind(int load_error) {
  switch (load_error) {
    case EISDIR:
      return ProblemKind::kImageIsFolder;
    case EINVAL:
      return ProblemKind::kImageNotRegular;
    case EFBIG:
      return ProblemKind::kImageTooLarge;
    default:
      return ProblemKind::kImageUnreadable;
  }
}

}  // namespace

std::optional<Problem> LoadProblem(const FirmwareFile& file, const std::string& name) {
  if (file.load_error != 0) {
    return Problem{
        .kind = LoadErrorKind(file.load_error), .name = name, .error_number = file.load_error};
  }
  if (file.length == 0) return Problem{.kind = ProblemKind::kImageEmpty, .name = name};
  return std::nullopt;
}

std::optional<Problem> ImageProblem(const FirmwareFile& file, const std::string& name,
                                    ImageKind kind) {
  // Checked first, since a failed load has length 0 and would otherwise be reported as truncated.
  if (auto problem = LoadProblem(file, name)) return problem;
  if (kind == ImageKind::kMcu && file.length > kMcuImageMaxLength) {
    return Problem{.kind = ProblemKind::kMcuImageTooLarge,
                   .name = name,
                   .size = file.length,
                   .limit = kMcuImageMaxLength,
                   .image = kind};
  }
  const uint32_t version_offset =
      kind == ImageKind::kUsb ? kImageVersionOffset : kMcuImageVersionOffset;
  // One past the last version byte: an MCU image of 0x801 bytes has the minor byte but no major
  // byte and is refused.
  const uint32_t version_end =
      version_offset + (kind == ImageKind::kUsb ? kImageVersionLength : uint32_t{2});
  if (file.length >= version_end) return std::nullopt;
  return Problem{.kind = ProblemKind::kImageTruncated,
                 .name = name,
                 .size = file.length,
                 .limit = version_offset,
                 .image = kind};
}

}  // namespace firmware
