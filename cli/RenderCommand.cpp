/*
 * Registers the render subcommand and carries it out. Parsing fills one shared RenderOptions; the
 * callback passes a copy to Render, which turns the two option words into view settings, loads the
 * counts, draws them and writes one encoded picture. The option checks run during the parse, and
 * Render dereferences the named values on the strength of them.
 */
#include "cli/RenderCommand.h"

#include <memory>

#include "cli/CodecLoader.h"
#include "cli/ImageInput.h"
#include "cli/NumberOption.h"
#include "cli/OutputFile.h"
#include "cli/OutputName.h"
#include "cli/Picture.h"
#include "cli/WordOption.h"
#include "core/FileExtension.h"
#include "core/ViewSettings.h"

namespace tkv::tool {

namespace {

struct RenderOptions {
  std::string File, Output;
  ViewSettings View;
  std::string Background = "white", Colour = "bw";
};

// Taken by value, because the words are resolved into View here while the shared options stay as
// parsed.
void Render(RenderOptions options, const CommandContext& context) {
  // Comes before the load and the write, so a refused name leaves FILE untouched.
  RefuseOutputThatIsAnInput(options.Output, {{"FILE", options.File}});
  options.View.Background = *BackgroundNamed(options.Background);  // checked as the option was read
  options.View.ColorMode = *ColorModeNamed(options.Colour);
  auto plane = std::make_unique<CountPlane>();
  LoadImage(options.File, *plane, SkipHeader, NoteTo(context.Err));
  const Picture picture = RenderPicture(*plane, options.View);
  // A name without .png, "-" among them, takes the BMP branch, so the PNG codec is asked for only
  // when it is needed.
  WriteOutput(options.Output, HasExtension(options.Output, {".png"})
                                  ? LoadedCodec(CountFormat::Png).EncodeRgb(RgbBytes(picture))
                                  : EncodeBmp(picture));
}

}  // namespace

void AddRenderCommand(CLI::App& app, CommandContext& context) {
  // The callback holds this pointer by value, which keeps the options alive after this function
  // returns.
  auto options = std::make_shared<RenderOptions>();
  CLI::App* command =
      app.add_subcommand("render", "The picture the desktop program shows of FILE, as BMP or PNG");
  command->add_option("FILE", options->File, "TKV file")->required();
  command
      ->add_option("--output", options->Output, "picture to write ('-': standard output, as BMP)")
      ->required()
      ->check(OutputExtensions({".bmp", ".png"}));
  command
      ->add_option("--shifter", options->View.Shifter,
                   "brightness: counts from 2^N up are brightest")
      ->capture_default_str()
      ->transform(WholeNumber(MinShifter, MaxShifter));
  command->add_option("--background", options->Background, "colour of empty pixels")
      ->check(OneOfWords(BackgroundNames))
      ->capture_default_str();
  command->add_option("--color", options->Colour, "grey levels or shades of blue")
      ->check(OneOfWords(ColorModeNames))
      ->capture_default_str();
  command->callback([options, &context] {
    RunCommand(context, options->File, [&] {
      Render(*options, context);
      return Success;
    });
  });
}

}  // namespace tkv::tool
