#pragma once

// Opens a page of the desktop's own settings application.
class SettingsPanes
{
public:
    enum class Pane { sound, accessibility };

    virtual ~SettingsPanes() = default;

    // False when this desktop has no settings page of that kind.
    virtual bool open(Pane pane) = 0;
};
