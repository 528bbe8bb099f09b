#include "host/excel/shape_renderer.h"

#include <cmath>

#include "host/picture/shape_picture.h"

namespace qg::picture {

namespace {

class ShapePictureRenderer final : public host::IShapePictureRenderer {
 public:
  std::optional<std::vector<uint8_t>> RenderMetafile(const model::Workbook&, const model::Shape& shape,
                                                     double widthPoints, double heightPoints) override {
    if (!std::isfinite(widthPoints) || !std::isfinite(heightPoints)) return std::nullopt;
    if (std::fabs(widthPoints - shape.width) < 1e-6 && std::fabs(heightPoints - shape.height) < 1e-6)
      return RenderShapePicture(shape).wmf;
    if (shape.kind == model::ShapeKind::Chart && shape.chart)
      return RenderChartPicture(*shape.chart, widthPoints, heightPoints).wmf;
    // Another size than the shape's own: the shape's outline in that frame (a group keeps its
    // members where they are).
    model::Shape resized = shape;
    resized.width = widthPoints;
    resized.height = heightPoints;
    return RenderShapePicture(resized).wmf;
  }
};

}  // namespace

std::shared_ptr<host::IShapePictureRenderer> MakeShapePictureRenderer() {
  return std::make_shared<ShapePictureRenderer>();
}

}  // namespace qg::picture
