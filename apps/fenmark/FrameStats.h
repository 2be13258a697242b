/*
 * Collects per-frame phase times in the order they are added and, on request, prints mean, median,
 * 95th percentile and maximum for each phase plus an fps figure. The fps comes from the mean
 * whole-frame time, so it covers the same frames as the table.
 */
#pragma once

#include <algorithm>
#include <cstdio>
#include <vector>

namespace Quorvel::Fenmark {

/// Frame times of a run, split into the phases of a frame, for `--stats`.
class FrameStats {
 public:
  struct Frame {
    double update, draw, present, total;  // milliseconds
  };

  void Add(const Frame& f) { frames_.push_back(f); }

  void Print(std::FILE* out) const {
    // Returning here also keeps `size() - 1` below from wrapping around.
    if (frames_.empty()) return;
    // The first frames compile shaders and fill caches; they are reported apart.
    const std::size_t warm = std::min<std::size_t>(frames_.size() - 1, 10);
    // At least one frame is left to measure: 5 frames give a warm-up of 4, 50 give 10.
    double warmTotal = 0;
    for (std::size_t i = 0; i < warm; ++i) warmTotal += frames_[i].total;
    std::fprintf(out, "frames: %zu (first %zu not counted: %.1f ms)\n", frames_.size(), warm, warmTotal);
    std::fprintf(out, "%-8s %8s %8s %8s %8s\n", "ms", "mean", "median", "p95", "max");
    const std::pair<const char*, double Frame::*> rows[] = {{"update", &Frame::update},
                                                            {"draw", &Frame::draw},
                                                            {"present", &Frame::present},
                                                            {"frame", &Frame::total}};
    double meanFrame = 0;
    for (const auto& [name, field] : rows) {
      std::vector<double> v;
      for (std::size_t i = warm; i < frames_.size(); ++i) v.push_back(frames_[i].*field);
      std::sort(v.begin(), v.end());
      double sum = 0;
      for (double x : v) sum += x;
      const double mean = sum / v.size();
      // With 40 measured frames the median is v[20], the upper of the middle two, and p95 is
      // v[38]; both indices stay below the size.
      std::fprintf(out, "%-8s %8.2f %8.2f %8.2f %8.2f\n", name, mean, v[v.size() / 2], v[v.size() * 95 / 100],
                   v.back());
      if (field == &Frame::total) meanFrame = mean;
    }
    std::fprintf(out, "fps: %.1f\n", 1000.0 / meanFrame);
  }

 private:
  std::vector<Frame> frames_;
};

}  // namespace Quorvel::Fenmark
