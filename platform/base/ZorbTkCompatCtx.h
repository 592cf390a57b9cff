#pragma once
// Scope inside which work on the host's geometry runs. The host's geometric modeller sets up
// its compatibility context here; the stand-in platform has no modeller state to switch.
class ZorbTkCompatCtx {
 public:
  ZorbTkCompatCtx() = default;
  ZorbTkCompatCtx(const ZorbTkCompatCtx&) = delete;
  ZorbTkCompatCtx& operator=(const ZorbTkCompatCtx&) = delete;
};
