#pragma once
// WaveFileView: an OpenWaveView over a WAV file that it opens itself, read only, by
// the WAV reader's rules. Owns the file until Close() or destruction. Engine thread.

#include <string>

#include "base/open_wave_view.h"
#include "base/wave_layout.h"

namespace base {

class c_reporter;

class WaveFileView final : public OpenWaveView {
 public:
  explicit WaveFileView(c_reporter& reporter) : reporter_(reporter) {}

  // 0 or 13 on success (13: not the recording format), else 8 to 12; no message.
  ResultCode Open(const std::string& path);
  void Close();
  const WaveLayout& Layout() const { return layout_; }

  ResultCode Get_FileHandle(platform::RiffFile*& file) override;
  uint32_t Get_DataLength() const override;
  uint32_t Get_DataOffset() const override;

 private:
  c_reporter& reporter_;
  platform::RiffFile file_;
  WaveLayout layout_;
};

}  // namespace base
