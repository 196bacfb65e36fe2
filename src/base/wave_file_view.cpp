/*
 * Keeps a file and its layout in step: Open fills both, Close resets both, and the getters answer
 * from them only while the file is open.
 */
#include "base/wave_file_view.h"

#include "base/reporter.h"

namespace base {

ResultCode WaveFileView::Open(const std::string& path) {
  Close();
  if (path.empty()) return kRcFileName;
  if (file_.open(path, platform::OpenMode::Read) != platform::kRiffOk) return kRcWaveOpen;
  ResultCode r = ReadWaveLayout(file_, layout_);
  // Code 13 keeps the file open because its layout was read in full; any other failure closes it
  // and clears the partly filled layout.
  if (r != kRcOk && r != kRcNotRecordingFormat) Close();
  return r;
}

void WaveFileView::Close() {
  file_.close();
  layout_ = WaveLayout{};
}

ResultCode WaveFileView::Get_FileHandle(platform::RiffFile*& file) {
  file = nullptr;
  if (!file_.isOpen()) return reporter_.Box(kRcNoWaveFile);
  file = &file_;
  return kRcOk;
}

uint32_t WaveFileView::Get_DataLength() const { return file_.isOpen() ? layout_.dataLength : 0; }
uint32_t WaveFileView::Get_DataOffset() const { return file_.isOpen() ? layout_.dataOffset : 0; }

}  // namespace base
