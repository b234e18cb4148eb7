#include "Lv2Ui.h"

namespace zuvo::lv2
{
std::unique_ptr<Ui> Ui::create (const HostFeatures& features, LV2UI_Write_Function write, LV2UI_Controller controller)
{
    if (features.instance == nullptr || features.parentWindow == nullptr || write == nullptr)
        return nullptr;

    // One editor per processor: a second UI would share the first one's editor and delete it
    // twice. The host shows its generic controls for the second.
    if (features.instance->getProcessor().getActiveEditor() != nullptr)
        return nullptr;

    std::unique_ptr<Ui> ui (new Ui (features, write, controller));
    if (ui->editor == nullptr)
        return nullptr;
    return ui;
}

Ui::Ui (const HostFeatures& features, LV2UI_Write_Function writeFunction, LV2UI_Controller hostController)
    : instance (*features.instance),
      write (writeFunction),
      controller (hostController),
      touchFeature (features.touch)
{
    auto& processor = instance.getProcessor();
    editor.reset (processor.createEditorIfNeeded());
    if (editor == nullptr)
        return;

    // Values the host set since the last look are on the controls before the window shows.
    instance.publishHostValues();

    editor->addToDesktop (0, features.parentWindow);
    editor->setVisible (true);

    if (features.resize != nullptr && features.resize->ui_resize != nullptr)
        features.resize->ui_resize (features.resize->handle, editor->getWidth(), editor->getHeight());

    processor.addListener (this);
}

Ui::~Ui()
{
    auto& processor = instance.getProcessor();
    processor.removeListener (this);

    if (editor != nullptr)
    {
        processor.editorBeingDeleted (editor.get());
        editor.reset();
    }
}

LV2UI_Widget Ui::widget() const noexcept
{
    return editor != nullptr ? editor->getWindowHandle() : nullptr;
}

void Ui::portEvent (uint32_t port, uint32_t size, uint32_t format, const void* buffer)
{
    // A control the user holds stays under the mouse; the host's echo of older values would
    // otherwise pull it back.
    if (format != 0 || size != sizeof (float) || buffer == nullptr || port >= kNumControls || held[port])
        return;

    float value = 0.0f;
    std::memcpy (&value, buffer, sizeof (value));
    instance.setFromHost (port, value);
}

int Ui::idle()
{
    instance.publishHostValues (&held);
    messages.dispatchPending();
    return 0;
}

//==============================================================================
void Ui::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue)
{
    // Only the user's edits, which arrive on the UI thread; the host knows its own values.
    if (instance.isApplyingHostValues() || ! juce::MessageManager::existsAndIsCurrentThread() || index < 0
        || index >= static_cast<int> (kNumControls))
        return;

    const auto& info = engine::kParameters[static_cast<size_t> (index)];
    const auto* parameter = instance.getProcessor().getParameters()[index];
    const auto plain = dynamic_cast<const juce::RangedAudioParameter&> (*parameter).convertFrom0to1 (newValue);
    const float value = portValue (info, plain);
    write (controller, static_cast<uint32_t> (index), sizeof (float), 0, &value);
}

void Ui::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index)
{
    touch (index, true);
}

void Ui::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
{
    touch (index, false);
}

void Ui::touch (int index, bool grabbed)
{
    if (! juce::MessageManager::existsAndIsCurrentThread() || index < 0 || index >= static_cast<int> (kNumControls))
        return;

    held[static_cast<size_t> (index)] = grabbed;
    if (touchFeature != nullptr && touchFeature->touch != nullptr)
        touchFeature->touch (touchFeature->handle, static_cast<uint32_t> (index), grabbed);
}
} // namespace zuvo::lv2
