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
    if (frames_.empty()) return;
    // The first frames compile shaders and fill caches; they are reported apart.
    const std::size_t warm = std::min<std::size_t>(frames_.size() - 1, 10);
    std::vector<Frame> steady(frames_.begin() + static_cast<long>(warm), frames_.end());
    auto column = [&](double Frame::*field) {
      std::vector<double> v;
      for (const Frame& f : steady) v.push_back(f.*field);
      std::sort(v.begin(), v.end());
      double sum = 0;
      for (double x : v) sum += x;
      return std::vector<double>{sum / v.size(), v[v.size() / 2], v[v.size() * 95 / 100], v.back()};
    };
    std::fprintf(out, "frames: %zu (first %zu not counted: %.1f ms)\n", frames_.size(), warm,
                 WarmTotal(warm));
    std::fprintf(out, "%-8s %8s %8s %8s %8s\n", "ms", "mean", "median", "p95", "max");
    const std::pair<const char*, double Frame::*> rows[] = {{"update", &Frame::update},
                                                            {"draw", &Frame::draw},
                                                            {"present", &Frame::present},
                                                            {"frame", &Frame::total}};
    for (const auto& [name, field] : rows) {
      const auto c = column(field);
      std::fprintf(out, "%-8s %8.2f %8.2f %8.2f %8.2f\n", name, c[0], c[1], c[2], c[3]);
    }
    std::fprintf(out, "fps: %.1f\n", 1000.0 / column(&Frame::total)[0]);
  }

 private:
  double WarmTotal(std::size_t warm) const {
    double sum = 0;
    for (std::size_t i = 0; i < warm; ++i) sum += frames_[i].total;
    return sum;
  }
  std::vector<Frame> frames_;
};

}  // namespace Quorvel::Fenmark
