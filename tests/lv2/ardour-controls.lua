-- Run by ardour-controls.sh in ardour7-lua: a session on the dummy backend with the stereo
-- plug-in on a track; a factory preset is loaded and the input then turned to 36 dB, as a user
-- would. Prints each control with its value the way Ardour prints it: by the parameter's
-- print format, which Ardour takes from the port unit's render format (Ardour's own
-- value_as_string is not open to Lua).

AudioEngine:set_backend ("None (Dummy)", "", "")
AudioEngine:start (false)
local session = create_session (os.getenv ("ZUVO_SESSION_DIR"), "controls", 48000)
assert (session, "no session")

local tracks = session:new_audio_track (2, 2, nil, 1, "Track", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
local processor = ARDOUR.LuaAPI.new_plugin (session, os.getenv ("ZUVO_LV2_URI"), ARDOUR.PluginType.LV2, "")
assert (not processor:isnil (), "the plug-in did not load")
tracks:front ():add_processor_by_index (processor, 0, nil, true)

local insert = processor:to_insert ()
local plugin = insert:plugin (0)
assert (plugin:load_preset (plugin:preset_by_label ("Parallel Drums")), "the preset did not load")
ARDOUR.LuaAPI.set_processor_param (processor, 0, 36)

for _, index in ipairs ({ 0, 1, 2, 3, 5 }) do -- the controls with a unit
	local control = insert:to_automatable ():automation_control (
		Evoral.Parameter (ARDOUR.AutomationType.PluginAutomation, 0, index), false)
	local format = control:desc ().print_fmt
	if format == "" then
		format = "%.3f (no print format)" -- close to what Ardour falls back to
	end
	print (string.format ("control %s = %s", plugin:parameter_label (index), string.format (format, control:get_value ())))
end

close_session ()
