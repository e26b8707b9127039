// The add-on sources are added here.
