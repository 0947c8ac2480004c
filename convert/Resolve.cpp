// ResolveDefaults: each default that follows from other options, set in one place.
#include "convert/Resolve.h"

void ResolveDefaults(PipelineOptions& options, const Asked& asked)
{
    PanelFit& panel = options.panel;
    // LVGL's 24-bit pixels are bytes B, G, R.
    if (FindLvglFormat(options.lvgl, options.format) && options.format == PixelFormat::Rgb888)
        panel.bgr = true;
    panel.rows = asked.topDown || panel.pages ? RowOrder::TopDown
               : asked.bottomUp               ? RowOrder::BottomUp
               : FormatOf(options.format).named ? RowOrder::TopDown
                                                : RowOrder::BottomUp;
    if (!asked.bitOrder)
        panel.bitOrder = panel.pages ? BitOrder::LsbFirst : BitOrder::MsbFirst;
    options.filePerFrame = options.frames && options.targetKind == TargetKind::Raw && asked.batch;
}
